#pragma once
// Collects one non-streamed HTTP response: the status and, when `keepBody` accepts the status,
// the whole body. A body that is not wanted is not read.

#include <functional>
#include <string>

#include "ToneEngine/HTTPTransport.h"

namespace tone {

class WholeResponse final : public HTTPResponseHandler {
public:
    explicit WholeResponse(std::function<bool(int status)> keepBody)
        : keepBody_(std::move(keepBody)) {}

    void onStatus(int status) override { status_ = status; }
    bool onBody(std::string_view bytes) override {
        if (!keepBody_(status_)) return false;
        body_.append(bytes);
        return true;
    }

    int status() const { return status_; }
    const std::string& body() const { return body_; }

private:
    std::function<bool(int)> keepBody_;
    int status_ = 0;
    std::string body_;
};

}  // namespace tone
