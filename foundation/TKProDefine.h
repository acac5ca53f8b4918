#pragma once

// Project-wide enumerations of the foundation.
namespace TK_PRO {

// The interface languages the program can show; the values are stored in settings.
enum LanguageType {
    LANG_ENGLISH = 0,
    LANG_CHINESE = 1,
    LANG_GERMAN = 2,
    LANG_FRENCH = 3,
    LANG_JAPANESE = 4,
    LANG_SPANISH = 5,
};

} // namespace TK_PRO
