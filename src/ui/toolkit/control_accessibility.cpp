/*
 * Answers what Qt's accessibility asks about the toolkit's windows and widgets, and announces
 * changes to it. Qt calls the installed factory with a widget and gets a ControlAccessible or
 * WindowAccessible back; the first finds its control anew for each question and takes role and
 * name from roleOf and AccessibleNameOf. Changes go the other way: the Accessible...Changed
 * functions build an event for the control's widget, and in some cases for the list row around it,
 * and pass it through tell. Qt's own widgets get their name stored in them instead, so it has to
 * be copied again on a change. The observer pointer is the only mutable state shared here and has
 * no lock.
 */
#include "ui/toolkit/control_accessibility.h"

#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/control_widgets.h"
#include "ui/toolkit/window_host.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// No tag is the beginning of another, so their order does not matter to the prefix search in
// spokenText. A tag missing here would be read aloud letter by letter.
constexpr const char* kMarkup[] = {"{b}", "{/b}", "{i}", "{/i}", "{u}", "{/u}", "{n}"};

QString toQString(std::string_view text) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text as a reader should say it: without the label markup, on one line.
QString spokenText(const CControlUI& control) {
    const std::string text = control.GetText();
    const auto* label = dynamic_cast<const CLabelUI*>(&control);
    // Braces are markup only in a label that shows markup; anywhere else they are part of the text
    // and stay.
    if (label == nullptr || !label->IsShowHtml()) {
        return toQString(text).simplified();
    }
    std::string plain;
    // Walks over the text once, dropping tags: "{b}Total{/b}{n}5" becomes "Total 5". Copying byte
    // by byte does not harm multi-byte characters, as the tags are plain ASCII and the UTF-8 is
    // decoded only at the end.
    for (std::string_view rest = text; !rest.empty();) {
        const auto tag = std::find_if(std::begin(kMarkup), std::end(kMarkup),
                                      [&](const char* markup) { return rest.starts_with(markup); });
        if (tag == std::end(kMarkup)) {
            plain += rest.front();
            rest.remove_prefix(1);
            continue;
        }
        const std::string_view markup(*tag);
        if (markup == "{n}") {
            // A line break must leave a space, or the words on both sides of it would run
            // together; simplified() later merges doubled spaces.
            plain += ' ';
        }
        rest.remove_prefix(markup.size());
    }
    return toQString(plain).simplified();
}

// Only a direct child of a list counts as a row; a control deeper inside a row gives nullptr, as
// does one without a parent.
const CListUI* listOfRow(const CControlUI& control) {
    return dynamic_cast<const CListUI*>(control.GetParent());
}

// The row of a list that holds the control, or the control itself when it is one.
CControlUI* enclosingRow(CControlUI& control) {
    // Starts at the control itself, so a row finds itself and callers that want only an outer row
    // must compare the result with the control. Gives nullptr outside any list.
    for (CControlUI* at = &control; at != nullptr; at = at->GetParent()) {
        if (listOfRow(*at) != nullptr) {
            return at;
        }
    }
    return nullptr;
}

// Checks the control and its parents below the row. The row's own visibility is left out, so a
// hidden row still has its texts as a name.
bool shownWithin(const CControlUI& control, const CControlUI& row) {
    for (const CControlUI* at = &control; at != nullptr && at != &row; at = at->GetParent()) {
        if (!at->IsVisible()) {
            return false;
        }
    }
    return true;
}

// A row is read as the texts it shows; its buttons and fields are read on their own.
QString rowName(const CControlUI& row) {
    QStringList texts;
    // The cast is there only to call ForEachControl; the callback changes nothing in the row.
    const_cast<CControlUI&>(row).ForEachControl([&](CControlUI* control) {
        if (control == &row || !control->IsKindOf("Label") || control->IsKindOf("Button") ||
            control->IsKindOf("Edit") || !shownWithin(*control, row)) {
            return;
        }
        // Empty texts are left out so that the joined name has no separators with nothing between
        // them.
        if (QString text = spokenText(*control); !text.isEmpty()) {
            texts.push_back(std::move(text));
        }
    });
    return texts.join(QStringLiteral("，"));
}

// The tick box of a row whose click ticks it (an order's file).
const COptionUI* rowTickBox(const CControlUI& row) {
    const COptionUI* found = nullptr;
    const_cast<CControlUI&>(row).ForEachControl([&](CControlUI* control) {
        const auto* option = dynamic_cast<const COptionUI*>(control);
        // The walk is not cut short, so this test on found is what keeps the first tick box rather
        // than the last. An option with a group is a choice among several and is passed over.
        if (found == nullptr && option != nullptr && option->GetGroup().empty()) {
            found = option;
        }
    });
    return found;
}

bool inMenu(const CControlUI& control) {
    // A control not yet attached to a manager, or whose manager has no window, counts as outside a
    // menu.
    const CWindowWnd* window = control.GetManager() != nullptr ? control.GetManager()->GetWindow() : nullptr;
    return window != nullptr && window->GetKind() == WindowKind::Menu;
}

// The order of the tests decides: a list's direct child is a list item whatever its kind, and a
// button in a menu is a menu item before it can be taken for an option or a plain button.
QAccessible::Role roleOf(const CControlUI& control) {
    if (listOfRow(control) != nullptr) {
        return QAccessible::ListItem;
    }
    if (control.IsKindOf("MenuElement") || (control.IsKindOf("Button") && inMenu(control))) {
        return QAccessible::MenuItem;
    }
    if (const auto* option = dynamic_cast<const COptionUI*>(&control)) {
        if (option->GetGroup().empty()) {
            return QAccessible::CheckBox;
        }
        // Within a group, the bound tab layout makes the difference: an option with one turns
        // pages, an option without one is a radio button.
        return option->GetBoundTabLayout().empty() ? QAccessible::RadioButton : QAccessible::PageTab;
    }
    if (control.IsKindOf("Button")) {
        return QAccessible::Button;
    }
    if (control.IsKindOf("Progress")) {
        return QAccessible::ProgressBar;
    }
    if (control.IsKindOf("List")) {
        return QAccessible::List;
    }
    if (dynamic_cast<const CGifAnimUI*>(&control) != nullptr) {
        return QAccessible::Animation;
    }
    if (control.IsKindOf("Label")) {
        return QAccessible::StaticText;
    }
    // A control of none of the kinds above matters to a reader only if it has something to say,
    // such as a tooltip. A container is passed over even when it has a name.
    if (!control.IsKindOf("Container") && !AccessibleNameOf(control).isEmpty()) {
        return QAccessible::Graphic;
    }
    // Layouts and decoration: readers pass over them.
    return QAccessible::Client;
}

bool isToolkitWidget(const QObject* object) {
    return dynamic_cast<const ControlWidget*>(object) != nullptr ||
           dynamic_cast<const ButtonWidget*>(object) != nullptr;
}

// A toolkit widget as readers see it: everything is asked of its control when asked for, so a reused
// tile or row never says what it showed before. A widget whose control has gone says nothing more.
class ControlAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ControlAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        const CControlUI* control = Control();
        return control != nullptr ? roleOf(*control) : QAccessible::Client;
    }

    QString text(QAccessible::Text kind) const override {
        const CControlUI* control = Control();
        if (control == nullptr) {
            return {};
        }
        switch (kind) {
            case QAccessible::Name:
                return AccessibleNameOf(*control);
            case QAccessible::Description: {
                // The tooltip, unless it already is the name.
                const QString tip = toQString(control->GetToolTip());
                return tip != AccessibleNameOf(*control) ? tip : QString();
            }
            case QAccessible::Value:
                if (const auto* progress = dynamic_cast<const CProgressUI*>(control)) {
                    return QString::number(Percent(*progress)) + QLatin1Char('%');
                }
                return {};
            default:
                return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override {
        // Qt's reading of the widget is the base; the control's own facts are laid over it, and a
        // widget without a control keeps Qt's alone.
        QAccessible::State state = QAccessibleWidget::state();
        const CControlUI* control = Control();
        if (control == nullptr) {
            return state;
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
            state.pressed = button->isDown();
            state.hotTracked = button->underMouse();
        }
        if (const auto* option = dynamic_cast<const COptionUI*>(control)) {
            // A page tab is reported as selected and other options as checked, never both, so that
            // the state fits the role.
            const bool pageTab = roleOf(*control) == QAccessible::PageTab;
            state.checkable = !pageTab;
            state.checked = !pageTab && option->IsSelected();
            state.selectable = pageTab;
            state.selected = pageTab && option->IsSelected();
        }
        if (const CListUI* list = listOfRow(*control)) {
            // Comes after the option's part, so for an option that is itself a row these values
            // replace the ones set there.
            state.selectable = true;
            // The selected row itself, not a search through every row on each question.
            state.selected = list->GetCurSel() >= 0 && list->GetItemAt(list->GetCurSel()) == control;
            // The row repeats the state of the tick box inside it, so a reader on the row hears
            // whether it is ticked. AccessibleCheckedChanged therefore also sends an event for the
            // row.
            if (const COptionUI* tickBox = rowTickBox(*control)) {
                state.checkable = true;
                state.checked = tickBox->IsSelected();
            }
        }
        if (control->IsKindOf("Label") && !control->IsKindOf("Button")) {
            state.readOnly = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The class always has the value interface as a base, but offers it only for a progress
        // bar; otherwise every button and label would seem to have a value.
        if (type == QAccessible::ValueInterface && dynamic_cast<const CProgressUI*>(Control()) != nullptr) {
            // The cast must name the base: the caller gets a void pointer and takes it for this
            // interface, whose address differs from that of the whole object.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<const QAbstractButton*>(widget()) != nullptr && Control() != nullptr) {
            // Put first because Qt expects actions in order of preference. The name follows the
            // role, so a tick box offers toggling and other buttons offer pressing.
            names.prepend(roleOf(*Control()) == QAccessible::CheckBox ? toggleAction() : pressAction());
        }
        return names;
    }

    void doAction(const QString& name) override {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        // Either name clicks, whichever one actionNames offered. If the control has gone,
        // ButtonWidget's click handler finds none and does nothing.
        if (button != nullptr && (name == pressAction() || name == toggleAction())) {
            // The click of the user, with its rules: nothing for a hidden or disabled button.
            button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // The progress bar's value, between its minimum and maximum.
    QVariant currentValue() const override {
        const auto* progress = dynamic_cast<const CProgressUI*>(Control());
        return progress != nullptr ? QVariant(progress->GetValue()) : QVariant();
    }
    // Does nothing, so a reader can follow the progress but not move it.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override {
        const auto* progress = dynamic_cast<const CProgressUI*>(Control());
        return progress != nullptr ? QVariant(progress->GetMaxValue()) : QVariant();
    }
    QVariant minimumValue() const override {
        const auto* progress = dynamic_cast<const CProgressUI*>(Control());
        return progress != nullptr ? QVariant(progress->GetMinValue()) : QVariant();
    }
    QVariant minimumStepSize() const override { return 1; }

private:
    // Gives nullptr once the control has gone, because the widget's property is cleared then;
    // callers must test the result or pass it through a dynamic_cast, which keeps null.
    const CControlUI* Control() const { return ControlOfWidget(widget()); }

    static int Percent(const CProgressUI& progress) {
        const int range = progress.GetMaxValue() - progress.GetMinValue();
        // Measured from the minimum and rounded down: with a range of 50 to 250, a value of 100
        // gives 50 * 100 / 200 = 25. An empty or reversed range gives 0 instead of a division by
        // zero.
        return range > 0 ? (progress.GetValue() - progress.GetMinValue()) * 100 / range : 0;
    }
};

// A window as readers see it: what its kind makes it, named by its title (Qt's own reading of a
// window's name).
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(WindowHost* host) : QAccessibleWidget(host, QAccessible::Window) {}

    QAccessible::Role role() const override {
        // The cast holds because the constructor takes nothing but a WindowHost. The host can be
        // without a window, which then reads as a plain one.
        const CWindowWnd* window = static_cast<const WindowHost*>(widget())->Window();
        if (window == nullptr) {
            return QAccessible::Window;
        }
        switch (window->GetKind()) {
            case WindowKind::Main:
                return QAccessible::Window;
            case WindowKind::Dialog:
                return QAccessible::Dialog;
            case WindowKind::Menu:
                return QAccessible::PopupMenu;
        }
        return QAccessible::Window;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }
};

// Decides by the widget's own class, not by its binding: a reader may ask while the widget is being
// made, before it has its control, and Qt keeps whatever interface it got the first time.
QAccessibleInterface* controlAccessibleFactory(const QString&, QObject* object) {
    if (auto* host = dynamic_cast<WindowHost*>(object)) {
        return new WindowAccessible(host);
    }
    if (!isToolkitWidget(object)) {
        // Null tells Qt that this factory does not know the object, and Qt goes on to its other
        // ways of finding an interface.
        return nullptr;
    }
    return new ControlAccessible(static_cast<QWidget*>(object));
}

void (*eventObserver)(QAccessibleEvent*) = nullptr;  // the UI thread's

bool readersListen() {
    // An observer alone is enough, so changes can be followed where no reader's bridge is active.
    return eventObserver != nullptr || QAccessible::isActive();
}

// The callers keep the event on their stack, so an observer must not hold on to the pointer after
// it returns.
void tell(QAccessibleEvent& event) {
    if (eventObserver != nullptr) {
        eventObserver(&event);
    }
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void SetAccessibleEventObserver(void (*observer)(QAccessibleEvent* event)) {
    // There is one observer at a time; a new one replaces the one before.
    eventObserver = observer;
}

QString AccessibleNameOf(const CControlUI& control) {
    if (!control.GetAccessibleName().empty()) {
        return toQString(control.GetAccessibleName());
    }
    if (const auto* edit = dynamic_cast<const CEditUI*>(&control)) {
        // A field is named by its prompt even when that is empty, never by what was typed into it.
        // Neither a field nor a row falls through to the tooltip below.
        return toQString(edit->GetPromptText());
    }
    if (listOfRow(control) != nullptr) {
        return rowName(control);
    }
    if (QString text = spokenText(control); !text.isEmpty()) {
        return text;
    }
    // A container's tooltip does not become its name; text() then gives it as the description.
    return control.IsKindOf("Container") ? QString() : toQString(control.GetToolTip());
}

void InstallAccessibility() {
    // The initializer of a local static runs once, so the factory is installed a single time
    // however often this is called, and it is called for every widget made.
    static const bool installed = [] {
        QAccessible::installFactory(controlAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void AccessibleWidgetCreated(CControlUI& control) {
    InstallAccessibility();
    QWidget* widget = control.GetWidget();
    // A list is left out because its name belongs on the content widget inside its scroll area,
    // where AccessibleNameChanged puts it.
    if (!isToolkitWidget(widget) && !control.IsKindOf("List")) {
        // Qt's own interface (a field, a rich text) reads the widget's name.
        widget->setAccessibleName(AccessibleNameOf(control));
    }
}

void AccessibleNameChanged(CControlUI& control) {
    if (!control.HasWidget()) {
        return;
    }
    // A list is heard as the content inside its scroll area, which says nothing of itself: once, not
    // twice.
    auto* list = dynamic_cast<CListUI*>(&control);
    QWidget* widget = list != nullptr ? list->GetChildHost() : control.GetWidget();
    if (!isToolkitWidget(widget)) {
        // Such a widget keeps a copy of the name, so it is updated before asking whether anyone
        // listens; a reader that starts later would otherwise hear the old one.
        widget->setAccessibleName(AccessibleNameOf(control));
        return;
    }
    if (!readersListen()) {
        return;
    }
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    tell(event);
    // A row without a name of its own is read as its texts.
    CControlUI* row = enclosingRow(control);
    // The row's name is made of the texts in it, so it has changed as well. A row that is the
    // control itself has had its event already, and one with a given name keeps it.
    if (row != nullptr && row != &control && row->GetAccessibleName().empty() && row->HasWidget()) {
        QAccessibleEvent rowEvent(row->GetWidget(), QAccessible::NameChanged);
        tell(rowEvent);
    }
}

void AccessibleToolTipChanged(CControlUI& control) {
    // Without a given name the tooltip may be serving as the name, so the name is refreshed too.
    if (control.GetAccessibleName().empty()) {
        AccessibleNameChanged(control);
    }
    if (!control.HasWidget() || !isToolkitWidget(control.GetWidget()) || !readersListen()) {
        return;
    }
    QAccessibleEvent event(control.GetWidget(), QAccessible::DescriptionChanged);
    tell(event);
}

void AccessibleValueChanged(CControlUI& control, int value) {
    if (!control.HasWidget() || !readersListen()) {
        return;
    }
    // The event carries the value passed in, while currentValue reads the control; the control
    // should hold the new value before this is called, or the two disagree.
    QAccessibleValueChangeEvent event(control.GetWidget(), value);
    tell(event);
}

void AccessibleCheckedChanged(CControlUI& control) {
    if (!readersListen()) {
        return;
    }
    // These flags say which states changed, not what they are now; a reader asks state() for that.
    // Both are set because a page tab reports selected where a tick box reports checked.
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    if (control.HasWidget()) {
        QAccessibleStateChangeEvent event(control.GetWidget(), changed);
        tell(event);
    }
    CControlUI* row = enclosingRow(control);
    // Sent even when the control itself has no widget, since the row may still show its tick.
    if (row != nullptr && row != &control && row->HasWidget()) {
        QAccessibleStateChangeEvent rowEvent(row->GetWidget(), changed);
        tell(rowEvent);
    }
}
