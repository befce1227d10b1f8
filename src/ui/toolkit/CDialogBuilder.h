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
    // The same from layout text.
    CControlUI* CreateFromText(std::string_view xml, IDialogBuilderCallback* callback = nullptr,
                               CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);

    // A control of a built-in kind, or nullptr.
    static CControlUI* CreateBuiltIn(std::string_view className);

private:
    int includeDepth_ = 0;
};
