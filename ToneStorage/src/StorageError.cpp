#include "ToneStorage/StorageError.h"

namespace tone {

std::string StorageError::description() const {
    return operation + " " + path + ": " + code.message();
}

}  // namespace tone
