// Qvhx::ErrorStatus: the answer of every database and runtime call; 0 is success.
#pragma once

namespace Qvhx {

enum ErrorStatus : int {
    eOk = 0,
    eNotImplemented = 1,
    eInvalidInput = 3,
    eNullObjectId = 5,
    eNullObjectPointer = 6,
    eUnknownHandle = 7,
    eWasErased = 8,
    eKeyNotFound = 9,
    eNotThatKindOfClass = 10,
    eOutOfMemory = 11,
    eWasOpenedForRead = 20,
    eWasOpenedForWrite = 21,
    eWasNotOpenForWrite = 22,
    eNotOpenForWrite = 23,
    eWasNotOpenForRead = 24,
    eOnLockedLayer = 25,
    eAtMaxReaders = 26,
    eNotInDatabase = 27,
    eCannotScaleNonUniformly = 30,
    eCannotBeSingular = 31,
    eNotApplicable = 32,
    eInvalidIndex = 33,
    eDuplicateKey = 34,
    eFileAccessErr = 40,
    eInjectedFault = 90,  // a failure the host was told to simulate
};

}  // namespace Qvhx
