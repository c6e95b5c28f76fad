// The names of the two events by which another program of a test acts on the pair that the
// stand-in 7-Zip extracted while it waits: Windows only (other_program.cpp, standin_7z.cpp).
#pragma once

// The stand-in's: the pair is extracted.
inline constexpr const char* kPairExtractedEvent = "hlpmap-test-pair-extracted";
// The other program's: it is done, and the stand-in may end.
inline constexpr const char* kOtherProgramDoneEvent = "hlpmap-test-other-program-done";
// How long either waits for the other, in milliseconds, before it gives up.
inline constexpr unsigned long kHandshakeWaitMs = 60000;
