// Every text the tool logs, in the order a run logs them. The spellings, odd ones included, stay as
// they are, because users and scripts match this fixed output byte for byte.
#pragma once

#include <string_view>

// Locating 7-Zip
inline constexpr std::string_view kFindInLocalMachineLine = "find 7zip path in HKLM...";
inline constexpr std::string_view kFoundInLocalMachineLine = "found 7zip path in HKLM.";
inline constexpr std::string_view kFindInCurrentUserLine = "find 7zip path in HKCU...";
inline constexpr std::string_view kFoundInCurrentUserLine = "found 7zip path in HKCU.";
inline constexpr std::string_view kLocatedLine = "From registry: 7z.exe located in ";

// Checking the argument
inline constexpr std::string_view kUsageLine = "Usage: hlpmap filename.chm";

// Extracting the pair
inline constexpr std::string_view kParamFoundLine = "param1 found...";
inline constexpr std::string_view kWorkDirLine = "Current work directory is ";
inline constexpr std::string_view kExpandedArrow = " -> ";
inline constexpr std::string_view kGoToLine = "i go to ";
inline constexpr std::string_view kGoToLineEnd = " now...";
inline constexpr std::string_view kCannotChangeLine = "FAIL: Cannot change work directory to ";
inline constexpr std::string_view kCommandLineEcho = "i wiil execute this cmdline: ";
inline constexpr std::string_view kNotFoundLine = "#IVB or #STRINGS files is not found...";

// Converting
inline constexpr std::string_view kStartLine = "execute main code...";
inline constexpr std::string_view kDoneLine = "all done! cleanup...";

// The end of a run that converted
inline constexpr std::string_view kExitLine = "Exiting program.";
