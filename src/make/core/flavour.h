#pragma once
// The build flavour, chosen when the executable is built.
#ifndef KIVO_OS2_BUILD
#define KIVO_OS2_BUILD 0
#endif

namespace kivo {

inline constexpr bool OS2_BUILD = KIVO_OS2_BUILD != 0;

inline constexpr const char* MAKE_VERSION_LINE =
    OS2_BUILD ? "KIVO MAKE Version 5.26L for OS/2 systems." : "KIVO MAKE Version 5.26L";
inline constexpr const char* COPYRIGHT_LINE = "Copyright (c) 2026 the KIVO developers.";

}  // namespace kivo
