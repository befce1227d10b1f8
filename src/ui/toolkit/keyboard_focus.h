#pragma once

#include <Qt>

#include <cstdint>
#include <vector>

class CControlUI;
class QWidget;

// Keyboard use of a window: the Tab order over its controls, the focus ring, and the buttons that Enter
// and Escape stand for.

// The ring around a control that has the focus from the keyboard, in the skin's accent colour; on a
// control filled with the accent itself, in the text colour.
inline constexpr std::uint32_t kFocusRingColor = 0xFF3D7BF7;
inline constexpr std::uint32_t kFocusRingOnAccentColor = 0xFFF4F6FA;
inline constexpr int kFocusRingWidth = 2;

// Remembers how a widget got the focus. Tab, Shift+Tab, the arrows and shortcuts show the ring; a click
// hides it; the window coming back to the front keeps whatever the widget showed before.
void NoteFocusIn(QWidget* widget, Qt::FocusReason reason);
// The widget has the focus and got it from the keyboard.
bool ShowsFocusRing(const QWidget* widget);

// The widgets Tab visits under `root`, in the order of the layout (which reads top to bottom and left
// to right): those shown and enabled that take the focus from Tab. A grid of tiles counts as one stop,
// the tile that holds the focus or else the first one in view; the arrows move inside it.
std::vector<QWidget*> TabStops(CControlUI* root);
// Moves the focus to the next (previous) stop after the focused widget, around the end, or to the first
// (last) stop when the user has not put the focus anywhere yet; false when the window has no stop.
bool MoveFocusByTab(CControlUI* root, bool forward);
// Gives the widget the focus as the keyboard does, scrolled into view inside any list it is in.
void FocusFromKeyboard(QWidget* widget);

// Enter and Escape in a window: presses the button the layout marks as its default ("default") or its
// cancel ("cancel") that is shown and enabled. False when there is none.
bool PressDefaultButton(CControlUI* root);
bool PressCancelButton(CControlUI* root);
