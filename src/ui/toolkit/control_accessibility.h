#pragma once

#include <QString>

class CControlUI;

// What screen readers learn about the controls, through Qt's accessibility: a role from the control's
// kind (button, tick box, option, page tab, text, field, progress bar, list, list row) and a name from
// the control itself, asked for whenever a reader asks, so it never lags behind what is shown.
//
// The name: the control's accessible name when the layout or the program gave one ("accessiblename");
// else a field's prompt text; else a row's shown texts joined in reading order; else the control's own
// text; else its tooltip, which is all a picture-only button has to say.

// A window is read as what its kind makes it (the main window a frame, a dialog a dialog, a menu a menu)
// under its title; a menu's buttons are its items.
//
// Lets Qt's accessibility ask the windows and controls behind the toolkit's widgets; installed once,
// before the first window or control has a widget.
void InstallAccessibility();
// Called for every widget a control makes.
void AccessibleWidgetCreated(CControlUI& control);

QString AccessibleNameOf(const CControlUI& control);

// Tell listening screen readers what changed. Each costs next to nothing while none listens.
void AccessibleNameChanged(CControlUI& control);
// The tooltip, which a reader hears after the name (and as the name where there is nothing else).
void AccessibleToolTipChanged(CControlUI& control);
void AccessibleValueChanged(CControlUI& control, int value);
// A tick box or option was ticked or unticked (and with it the row that holds it).
void AccessibleCheckedChanged(CControlUI& control);

class QAccessibleEvent;
// Also hands every change told to readers to `observer`, listening or not (nullptr: none). Qt's
// accessibility is only active with a reader's bridge, which not every platform has.
void SetAccessibleEventObserver(void (*observer)(QAccessibleEvent* event));
