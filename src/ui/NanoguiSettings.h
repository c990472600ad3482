#pragma once

#include <functional>

namespace nanogui {
class Button;
class Widget;
class Window;
} // namespace nanogui

namespace Vorlanex {

class IRenderer;
class NanoguiGeneralSettings;
class NanoguiLayoutSettings;
class NanoguiRenderer;

// The "Settings" window with its "General" and "Layout" tabs. The screen owns
// the widgets; this only keeps them at hand.
class NanoguiSettings {
public:
    NanoguiSettings() = default;
    virtual ~NanoguiSettings() = default;
    NanoguiSettings(const NanoguiSettings&) = delete;
    NanoguiSettings& operator=(const NanoguiSettings&) = delete;

    // Builds the window on the renderer's screen, centred, General tab shown;
    // false, building nothing, for a renderer that is not a NanoguiRenderer.
    virtual bool init(IRenderer& renderer);
    // Both need init to have succeeded.
    virtual bool setVisible(bool visible);
    virtual bool visible();

    nanogui::Window* window() const { return _window; }
    NanoguiGeneralSettings* general() const { return _general; }
    NanoguiLayoutSettings* layout() const { return _layout; }
    nanogui::Widget* currentPanel() const { return _currentPanel; }
    nanogui::Button* generalTab() const { return _generalTab; }
    nanogui::Button* layoutTab() const { return _layoutTab; }

    // A tab's panel was shown and the window took its size.
    std::function<void()> panelShownCallback;

private:
    void show(nanogui::Widget* panel);

    NanoguiRenderer* _renderer = nullptr;
    nanogui::Widget* _currentPanel = nullptr;
    nanogui::Window* _window = nullptr;
    NanoguiGeneralSettings* _general = nullptr;
    NanoguiLayoutSettings* _layout = nullptr;
    nanogui::Button* _generalTab = nullptr;
    nanogui::Button* _layoutTab = nullptr;
};

} // namespace Vorlanex
