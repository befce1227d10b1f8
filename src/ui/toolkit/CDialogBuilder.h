#pragma once

#include "ui/toolkit/ui_interfaces.h"

#include <string_view>

class CControlUI;
class CPaintManagerUI;

// Builds controls from our XML layout format:
//
//   <Window size="380,200" caption="0,0,0,40" roundcorner="10" title="设置">   (optional, for windows)
//     <Font id="10" name="Noto Sans CJK SC" size="13" bold="true"/>
//     <VerticalLayout bkcolor="#FF202126"> <Label name="Output" text="..."/> ... </VerticalLayout>
//   </Window>
//
// A row layout has a control element as its root. <Include source="file.xml"/> builds another file in
// place. Element names are the control kinds (Control, Container, VerticalLayout, HorizontalLayout,
// TabLayout, List, Label, Text, Button, Option, CheckBox, Progress, RichEdit, GifAnim, Menu,
// MenuElement); others are asked of the callback, and unknown ones are left out with their content.
class CDialogBuilder {
public:
    // Builds a file of the skin. The window attributes go to `manager`; the root is added to `parent`
    // when one is given. nullptr when the file is missing or not well-formed.
    CControlUI* Create(std::string_view fileName, IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // The same from layout text. The texts the user sees (text, tooltip, accessiblename, prompttext and
    // the window's title) are translated in the context `textContext`, the layout file's name, and kept
    // by their controls to be translated again when the language changes; Create uses the file's name.
    CControlUI* CreateFromText(std::string_view xml, IDialogBuilderCallback* callback = nullptr,
                               CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr,
                               std::string_view textContext = {});

    // Whether the layout attribute `name` with `value` is a text the user sees in the language of the
    // windows: one of the attributes above with a text in the language the layouts are written in.
    static bool IsTranslatedAttribute(std::string_view name, std::string_view value);

    // A control of a built-in kind, or nullptr.
    static CControlUI* CreateBuiltIn(std::string_view className);

private:
    int includeDepth_ = 0;
};
