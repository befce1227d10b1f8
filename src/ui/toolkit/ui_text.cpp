/*
 * Looks up each text in Qt's installed translators at call time.
 */
#include "ui/toolkit/ui_text.h"

#include <QCoreApplication>
#include <QString>

std::string UiText(const char* context, const char* source, const char* disambiguation, int n) {
    // With no translation found, Qt hands back `source` itself.
    return QCoreApplication::translate(context, source, disambiguation, n).toStdString();
}
