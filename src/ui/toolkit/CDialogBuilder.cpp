/*
 * Turns an XML layout into a tree of controls. Create loads a resource and passes it to
 * CreateFromText, which runs a Builder over the text, gives the root its manager and adds it to
 * the parent if that is a container. The Builder reads the stream once, front to back: it makes a
 * control, applies its attributes, then reads and adds its children, while window settings and
 * fonts go to the manager. An Include goes back through Create with a fresh Builder, and the depth
 * counter in the CDialogBuilder is shared between them. A null result means that no tree was
 * built.
 */
#include "ui/toolkit/CDialogBuilder.h"

#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CMenuWnd.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CRichEditUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <string>

namespace {

// Element calls itself for each level, so this bounds the stack used by deeply nested input. The
// depth starts anew in an included layout.
constexpr int kMaxDepth = 64;
// Stops a layout that includes itself, directly or through others, from recursing without end.
constexpr int kMaxIncludeDepth = 8;

std::string text(QStringView view) {
    return view.toString().toStdString();
}

// Serves a single document. An included layout gets a Builder of its own and with it its own text
// context, so its texts are translated under its own file name.
class Builder {
public:
    // The callback may also implement IQueryControlText. The cast leaves query_ null if it does
    // not or if there is no callback. The include depth is a reference so that nested Builders
    // count on the same number.
    Builder(IDialogBuilderCallback* callback, CPaintManagerUI* manager, CDialogBuilder& owner,
            int& includeDepth, std::string textContext)
        : textContext_(std::move(textContext)),
          callback_(callback),
          query_(dynamic_cast<IQueryControlText*>(callback)),
          manager_(manager),
          owner_(owner),
          includeDepth_(includeDepth) {}

    CControlUI* Build(std::string_view xml) {
        QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
        CControlUI* root = nullptr;
        // Ends at the first element that yields a control. An unknown element or an empty Window
        // yields null, and reading goes on to the end.
        while (!reader.atEnd() && root == nullptr) {
            if (reader.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            if (reader.name() == u"Window") {
                ApplyWindow(reader.attributes());
                root = WindowChildren(reader);
            } else {
                root = Element(reader, 0);
            }
        }
        // What follows the root must still be well-formed: a stray closing tag is a broken layout too.
        while (root != nullptr && !reader.atEnd()) {
            reader.readNext();
        }
        // On an error inside the root, the loops in Element simply end and hand back a partial
        // tree, which is discarded here. What the manager was already given stays set.
        if (reader.hasError() && root != nullptr) {
            delete root;
            return nullptr;
        }
        return root;
    }

private:
    // An included layout may have a Window element too. It applies to the same manager, so its
    // values are set after those of the including one.
    void ApplyWindow(const QXmlStreamAttributes& attributes) {
        if (manager_ == nullptr) {
            return;
        }
        for (const QXmlStreamAttribute& attribute : attributes) {
            const std::string value = text(attribute.value());
            if (attribute.name() == u"size") {
                manager_->SetInitSize(ui_attr::ParseSize(value));
            } else if (attribute.name() == u"caption") {
                // ParseMargins serves only to read four numbers in the order left, top, right,
                // bottom: "0,0,0,30" sets bottom to 30.
                const QMargins m = ui_attr::ParseMargins(value);
                manager_->SetCaptionRect(CaptionArea{m.left(), m.top(), m.right(), m.bottom()});
            } else if (attribute.name() == u"title") {
                if (CDialogBuilder::IsTranslatedAttribute("title", value)) {
                    manager_->SetLayoutTitle(textContext_, value);
                } else {
                    manager_->SetTitle(value);
                }
            } else if (attribute.name() == u"roundcorner") {
                manager_->SetRoundCorner(ui_attr::ParseInt(value));
            } else if (attribute.name() == u"defaultfontcolor") {
                manager_->SetDefaultTextColor(ui_attr::ParseColor(value));
            }
        }
    }

    void ApplyFont(const QXmlStreamAttributes& attributes) {
        if (manager_ == nullptr) {
            return;
        }
        auto get = [&](const char* name) { return text(attributes.value(QLatin1String(name))); };
        // The fallback of -1 tells a missing or unreadable id from font 0; such a Font element is
        // ignored.
        const int id = ui_attr::ParseInt(get("id"), -1);
        if (id < 0) {
            return;
        }
        std::string family = get("name");
        if (family.empty()) {
            // A font without a name takes the family that font 0 has at this moment, so the order
            // of the Font elements can matter.
            family = manager_->GetFont(0).family().toStdString();
        }
        // A missing attribute reads as empty text, which gives size 12 and switches the styles
        // off.
        manager_->AddFont(id, family, ui_attr::ParseInt(get("size"), 12), ui_attr::ParseBool(get("bold")),
                          ui_attr::ParseBool(get("underline")), ui_attr::ParseBool(get("italic")),
                          ui_attr::ParseBool(get("strikeout")));
    }

    // The first element that yields a control becomes the root. Later ones are skipped, but Font
    // elements are still applied after it.
    CControlUI* WindowChildren(QXmlStreamReader& reader) {
        CControlUI* root = nullptr;
        while (reader.readNextStartElement()) {
            if (reader.name() == u"Font") {
                ApplyFont(reader.attributes());
                // Without this the next readNextStartElement would meet the end of Font, return
                // false and end the loop before the remaining children.
                reader.skipCurrentElement();
            } else if (root == nullptr) {
                root = Element(reader, 1);
            } else {
                reader.skipCurrentElement();
            }
        }
        return root;
    }

    CControlUI* Include(QXmlStreamReader& reader) {
        const std::string source = text(reader.attributes().value(QLatin1String("source")));
        // The attributes belong to the start tag, so source is read before moving on. Skipping
        // here leaves the reader at the element's end on every path out of this method.
        reader.skipCurrentElement();
        if (source.empty() || includeDepth_ >= kMaxIncludeDepth) {
            return nullptr;
        }
        ++includeDepth_;
        // No parent is passed; the caller of Element puts the result in its place.
        CControlUI* included = owner_.Create(source, callback_, manager_);
        --includeDepth_;
        return included;
    }

    // Reads one element (the reader is on its start) and everything inside it.
    CControlUI* Element(QXmlStreamReader& reader, int depth) {
        if (reader.name() == u"Include") {
            return Include(reader);
        }
        const std::string className = text(reader.name());
        // Built-in names come first, so the callback is asked only about the others and cannot
        // replace a built-in control.
        CControlUI* control = CDialogBuilder::CreateBuiltIn(className);
        if (control == nullptr && callback_ != nullptr) {
            control = callback_->CreateControl(className);
        }
        // Deleting null does nothing, so one branch serves both an unknown class and a level
        // beyond the limit. The element is skipped with all its content, and its siblings are
        // still read.
        if (control == nullptr || depth > kMaxDepth) {
            delete control;
            reader.skipCurrentElement();
            return nullptr;
        }
        // Attributes are applied in document order and before the children, because the reader
        // forgets them once it moves on.
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            const std::string name = text(attribute.name());
            std::string value = text(attribute.value());
            if (name == "text" && query_ != nullptr) {
                // An empty answer keeps the layout's text. A replacement goes through SetAttribute
                // and leaves no layout record, so Retranslate does not touch it.
                std::string replaced = query_->QueryControlText(value, control->GetClass());
                if (!replaced.empty()) {
                    control->SetAttribute(name, replaced);
                    continue;
                }
            }
            if (CDialogBuilder::IsTranslatedAttribute(name, value)) {
                control->SetLayoutText(name, textContext_, value);
            } else {
                control->SetAttribute(name, value);
            }
        }
        auto* container = dynamic_cast<CContainerUI*>(control);
        while (reader.readNextStartElement()) {
            CControlUI* child = Element(reader, depth + 1);
            if (child == nullptr) {
                continue;
            }
            // A container that accepts the child takes it over. Children of other controls, and
            // refused ones, are still parsed to keep the reader in step, then deleted here.
            if (container == nullptr || !container->Add(child)) {
                delete child;
            }
        }
        return control;
    }

    std::string textContext_;
    IDialogBuilderCallback* callback_;
    IQueryControlText* query_;
    CPaintManagerUI* manager_;
    CDialogBuilder& owner_;
    int& includeDepth_;
};

}  // namespace

// UTF-8 writes each character outside ASCII in bytes from 0x80 up, so a single such byte is
// enough: "Café" is translated, "Edit" and empty text are set as they stand. The cast matters
// where char is signed.
bool CDialogBuilder::IsTranslatedAttribute(std::string_view name, std::string_view value) {
    if (name != "text" && name != "tooltip" && name != "accessiblename" && name != "prompttext" &&
        name != "title") {
        return false;
    }
    // Units, protocol names and numbers ("KB/s", "SOCKS5", "0") read the same in every language.
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Matches the exact spelling and returns a new control that the caller owns. Null tells Element to
// try the callback.
CControlUI* CDialogBuilder::CreateBuiltIn(std::string_view className) {
    if (className == "Control")
        return new CControlUI();
    if (className == "Container")
        return new CContainerUI();
    if (className == "VerticalLayout")
        return new CVerticalLayoutUI();
    if (className == "HorizontalLayout")
        return new CHorizontalLayoutUI();
    if (className == "TabLayout")
        return new CTabLayoutUI();
    if (className == "List")
        return new CListUI();
    if (className == "Label" || className == "Text")
        return new CLabelUI();
    if (className == "Button")
        return new CButtonUI();
    if (className == "Option" || className == "CheckBox")
        return new COptionUI();
    if (className == "Progress")
        return new CProgressUI();
    if (className == "RichEdit")
        return new CRichEditUI();
    if (className == "Edit")
        return new CEditUI();
    if (className == "GifAnim")
        return new CGifAnimUI();
    if (className == "Menu")
        return new CMenuUI();
    if (className == "MenuElement")
        return new CMenuElementUI();
    return nullptr;
}

// The file name doubles as the context under which the layout's texts are translated. A resource
// that cannot be loaded gives null.
CControlUI* CDialogBuilder::Create(std::string_view fileName, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
    const auto xml = CPaintManagerUI::LoadResource(fileName);
    if (!xml) {
        return nullptr;
    }
    return CreateFromText(*xml, callback, manager, parent, fileName);
}

CControlUI* CDialogBuilder::CreateFromText(std::string_view xml, IDialogBuilderCallback* callback,
                                           CPaintManagerUI* manager, CControlUI* parent,
                                           std::string_view textContext) {
    CControlUI* root = Builder(callback, manager, *this, includeDepth_, std::string(textContext)).Build(xml);
    if (root == nullptr) {
        return nullptr;
    }
    // The root gets its manager with no parent at first. If parent is null or not a container it
    // stays that way, and the caller has to delete it.
    root->SetManager(manager, nullptr);
    if (auto* container = dynamic_cast<CContainerUI*>(parent)) {
        if (!container->Add(root)) {
            // A refused root has no other owner, so it is deleted and the caller sees the same
            // null as for a broken layout.
            delete root;
            return nullptr;
        }
    }
    return root;
}
