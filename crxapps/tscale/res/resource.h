// String ids of the module's resource library; shared by the C++ code and the string table.
#pragma once

// Command names (localised)
#define IDS_CMD_SCALETEXT 38
#define IDS_CMD_JUSTIFYTEXT 43

// SCALETEXT summary
#define IDS_MSG_SCALED 17
#define IDS_MSG_ANNO_SKIPPED 25
#define IDS_MSG_NONANNO_SKIPPED 39

// Size prompts
#define IDS_PROMPT_HEIGHT 14
#define IDS_PROMPT_PAPER_HEIGHT 15
#define IDS_PROMPT_SCALE_FACTOR 16
#define IDS_MSG_NOT_TEXT 18
#define IDS_PROMPT_MATCH_PICK 19
#define IDS_MSG_MATCHED_HEIGHT 23
#define IDS_PROMPT_REFERENCE_LENGTH 40
#define IDS_PROMPT_NEW_LENGTH 41
#define IDS_KWORDS_HEIGHT 58
#define IDS_KWORDS_SCALE 59

// Justification prompt
#define IDS_SCALE_JUST_LEADIN 20
#define IDS_SCALE_JUST_PROMPT 21
#define IDS_SCALE_JUST_KWORDS 22
#define IDS_JUST_LEADIN 42
#define IDS_JUST_KWORDS 53
#define IDS_JUST_PROMPT 54

// Display texts of the justifications
#define IDS_JUST_EXISTING 24
#define IDS_JUST_CENTER 26
#define IDS_JUST_MIDDLE 27
#define IDS_JUST_RIGHT 28
#define IDS_JUST_TL 29
#define IDS_JUST_TC 30
#define IDS_JUST_TR 31
#define IDS_JUST_ML 32
#define IDS_JUST_MC 33
#define IDS_JUST_MR 34
#define IDS_JUST_BL 35
#define IDS_JUST_BC 36
#define IDS_JUST_BR 37
#define IDS_JUST_ALIGN 55
#define IDS_JUST_FIT 56
#define IDS_JUST_LEFT 57
