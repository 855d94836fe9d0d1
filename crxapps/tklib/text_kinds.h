// Text kinds (TEXT with attributes and attribute definitions, MTEXT, RTEXT) and their heights.
#pragma once

#include "host/qvdb.h"
#include "host/qvge.h"

// Errors: every function answers false (or null) on any failure and prints nothing.

// True when the object's class is, or derives from, `cls`; false for null or no class.
bool isOfClass(const QvDbObject* object, const QvRxClass* cls);

// True when the object's entity list names its type exactly "RTEXT".
bool isRText(QvDbObjectId id);
// True for TEXT (attributes and attribute definitions included), MTEXT or RTEXT.
bool isTextObject(QvDbObjectId id);

// Casts with a class test on an object the caller holds open; null when not of the class.
QvDbText* asText(QvDbObject* object);
QvDbMText* asMText(QvDbObject* object);

// The object's own height in drawing units (MTEXT: its text height, not its box's).
bool getTextHeight(QvDbObjectId id, double& height);
// The height as seen through a nested pick's block-to-world matrix: the length of the
// letters' up vector (RTEXT: of its rotation direction) under the matrix' 3x3 part.
bool getNestedTextHeight(QvDbObjectId id, const QvGeMatrix3d& xform, double& height);
