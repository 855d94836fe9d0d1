// The texts the commands show: resource strings, numbers as text, and the two formatted
// together, always into bounded buffers.
//
// Errors: a missing resource string loads as empty; numberText answers false when the
// host cannot format the value. Text that does not fit is cut and terminated.
#pragma once

#include <cstddef>

// How SCALETEXT finds each object's factor (DwgData::scaleMode).
enum ScaleMode : int { kScaleByFactor = 0, kScaleToHeight = 1, kScaleToPaperHeight = 2 };

void loadText(unsigned id, wchar_t* buffer, std::size_t size);
// qvdbRToS of the value; false unless the host answers ResultNormal.
bool numberText(double value, int unit, int precision, wchar_t* text, std::size_t size);
// Resource string `id` as a format with its one string argument.
void formatResource(unsigned id, const wchar_t* argument, wchar_t* text, std::size_t size);
