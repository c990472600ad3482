#pragma once

#include <cstdint>
#include <string>

namespace Vorlanex {

class FloatingWindows;
class IStateStore;
class NanoguiUI;
class State;
class UserInterfaceTree;

// What keeps the side menu, the catalogue panel and the help window in place
// and in step: window and timeline resizes, the side menu's move to the other
// side, its buttons, the rendering menu's "More", the granule showcase's
// calendars and the layout's Save. Main thread only.
class LayoutCallbacks {
public:
    LayoutCallbacks(NanoguiUI& ui, UserInterfaceTree& tree, IStateStore& stateStore, State& state,
                    const FloatingWindows& floating)
        : _ui(ui), _tree(tree), _stateStore(stateStore), _state(state), _floating(floating)
    {
    }

    void onCatalogueVariablesAdded();
    void onHelpMenuClosed();
    void onShowcaseMonthPicked(uint16_t year, uint8_t month);
    void onShowcaseYearPicked(uint16_t year);
    // True when the layout was written to the state file.
    bool onSaveLayout();
    void onComponentResized(const std::string& name, int width, int height);
    void onWindowResized(int width, int height);
    // Shift+click took the side menu from that corner to another: every
    // panel leaves the column it now takes.
    void onSideMenuMoved(uint8_t previousCorner);
    void onShowCatalogue();
    void onCatalogueToggled(bool pushed);
    // The sources panel, where the user adds a source by its URI, and its
    // button stay in step.
    void onSourcesToggled(bool pushed);
    void onHelpPressed();

private:
    // The side menu fills the height the timeline leaves.
    void fitSideMenu(int height);

    NanoguiUI& _ui;
    UserInterfaceTree& _tree;
    IStateStore& _stateStore;
    State& _state;
    const FloatingWindows& _floating;
};

} // namespace Vorlanex
