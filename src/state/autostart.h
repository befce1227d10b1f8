#pragma once

#include "platform/user_texts.h"

#include <string>

// Makes the session's autostart entry ("Tavrinel2.desktop" in autostartDir()) agree with the "AutoRun"
// setting. On: an entry that is missing or starts another executable than the installed client is
// written (the folder is made if need be); one that already starts it is left as it is, so this is cheap
// at every start. Off: an entry of ours is removed. Nothing is written while the client is not installed
// yet. False when the entry had to change and could not.
bool SyncAutostart(bool on);

// Told to the user when the entry cannot be written or removed; the folder follows.
inline constexpr const char* kAutostartUnwritableText =
    TAV_TEXT("Message", "无法设置开机自动启动，请检查文件夹是否可以写入：");

// The whole text told: kAutostartUnwritableText and the autostart folder.
std::string AutostartFailedText();
