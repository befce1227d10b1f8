#pragma once

// Marks a text the user sees, written in Chinese, for the translation without translating it where it is
// written: the window that shows it translates it in the same context. The layers below the windows do not
// use Qt, so the mark is defined here as Qt defines it (the two definitions agree, whichever comes first).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
// The same for a text with "%n" whose English takes the plural form its number asks for.
#ifndef QT_TRANSLATE_N_NOOP
#define QT_TRANSLATE_N_NOOP(scope, x) x
#endif
