// Reading and writing the host's system variables as numbers, by the type code they carry.
//
// Errors: the readers answer false when the read fails or the type is not numeric;
// a string value the host handed out is released either way.
#pragma once

// A real truncated toward zero, or a 16-bit or 32-bit integer.
bool readIntegerVar(const wchar_t* name, int& value);
// A real unchanged, or a 16-bit or 32-bit integer converted.
bool readRealVar(const wchar_t* name, double& value);
// The value's 16-bit integer storage whatever its type code (false only when the read
// fails): the reading some variables are specified with.
bool readShortStorageVar(const wchar_t* name, short& value);
// Writes a 16-bit integer; answers the host's result.
int writeShortVar(const wchar_t* name, short value);
