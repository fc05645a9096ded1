// Public: the two readings of one line of a billing file ("<player>.txt" in a day folder of billing/).
//
// A line is "%H:%M:%S", a blank, the peer address, a blank and the record text, for example
// "08:15:02 10.0.0.5 BILLING: /media/spot.mpg;15". The functions take the line without its line end.
#pragma once

#include <cstdint>
#include <string_view>

/// Finds the content name and the logged duration of a billing line. The name runs from just after the
/// last "/" before the last ";" (or, when there is no such "/", just after the last "BILLING: " before
/// it) up to that ";"; it is a view into `line`, exactly as logged, and may be empty (it then matches no
/// content). The duration is the text after the ";" as a decimal integer (leading blanks and a sign
/// allowed, digits up to the first other character, none gives 0), held to the 32-bit range. False when
/// the line has no ";" or no name start: not a billing record.
bool ParseBillingLine(std::string_view line, std::string_view& name, std::int32_t& duration);

/// The clock time at the head of the line in seconds after midnight: hour at bytes 0-1, minute at 3-4,
/// second at 6-7, each its leading digits (none gives 0). -1 when the line is shorter than 8 bytes or a
/// field lies outside 0-23 / 0-59 / 0-59: such a line is skipped.
int ParseClockSeconds(std::string_view line);

/// The play time of a line read from the folder of the local date that `day` falls on: that date at the
/// line's clock time, local time with daylight saving decided by the C runtime. False when the clock
/// fields are out of range (see ParseClockSeconds).
bool ParseLineTime(std::string_view line, std::int64_t day, std::int64_t& time);
