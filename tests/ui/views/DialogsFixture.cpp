/*
 * Searches a nanogui widget tree depth-first for a widget by tooltip or by visible label caption,
 * counts near-white pixels inside a widget's window rectangle in a captured shot, and sends
 * synthetic X key events to the fixture's window.
 */
#include <GL/glew.h>

#include "DialogsFixture.h"

#include "XEvents.h"

#include <nanogui/label.h>

namespace ViewTests {

nanogui::Widget* DialogsFixture::byTooltip(nanogui::Widget* root, const std::string& tooltip)
{
    // The root is tested before its children, so the match nearest the top of the tree wins.
    if (root->tooltip() == tooltip)
        return root;
    for (nanogui::Widget* child : root->children())
        if (nanogui::Widget* found = byTooltip(child, tooltip))
            return found;
    return nullptr;
}

nanogui::Widget* DialogsFixture::byCaption(nanogui::Widget* root, const std::string& caption)
{
    // A hidden widget hides its whole subtree, so a hidden label never matches even with the right
    // caption.
    if (!root->visible())
        return nullptr;
    if (auto* label = dynamic_cast<nanogui::Label*>(root); label != nullptr && label->caption() == caption)
        return root;
    for (nanogui::Widget* child : root->children())
        if (nanogui::Widget* found = byCaption(child, caption))
            return found;
    return nullptr;
}

int DialogsFixture::brightPixels(const WidgetTests::Shot& shot, const nanogui::Widget* widget)
{
    const nanogui::Vector2i at = widget->absolutePosition();
    return shot.countIf(at.x(), at.y(), widget->width(), widget->height(), [](const WidgetTests::Rgb& c) {
        // Each channel must pass 150: (200, 200, 200) counts, mid grey (128, 128, 128) does not.
        return c[0] > 150 && c[1] > 150 && c[2] > 150;
    });
}

void DialogsFixture::holdKey(const std::string& keysym, int presses, bool release)
{
    // Every press is sent as a key-down, so the later ones arrive as repeats, and only one release
    // follows.
    for (int i = 0; i < presses; ++i)
        XEvents::sendKeysym(handle(), keysym, true);
    if (release)
        XEvents::sendKeysym(handle(), keysym, false);
    // Pumping GLFW here hands the queued X events to the widgets before the caller checks them.
    glfwPollEvents();
}

} // namespace ViewTests
