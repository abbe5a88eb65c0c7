/*
 * Words one failure in two ways, both taking the cause from the error code's message.
 */
#include "ToneStorage/StorageError.h"

namespace tone {

std::string StorageError::description() const {
    return operation + " " + path + ": " + code.message();
}

std::string StorageError::reason() const { return code.message() + " (" + path + ")"; }

}  // namespace tone
