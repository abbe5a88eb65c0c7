#include "ToneEngine/HTTPExchange.h"

#include <algorithm>
#include <exception>

#include "ToneEngine/CleanedAnswer.h"

namespace tone {
namespace {

// An error body beyond this size is not read further; what was read is the body.
constexpr std::size_t maximumErrorBody = 1 << 20;

// Replaces every copy of the key in a text that is about to reach the user. The search
// goes on after each replacement, so a key found inside the replacement itself (the key
// "redacted") is not found again.
std::string withoutKey(std::string text, const std::string& key) {
    constexpr std::string_view replacement = "[redacted]";
    if (key.size() < 8) return text;
    for (std::size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + replacement.size()))
        text.replace(at, key.size(), replacement);
    return text;
}

class ExchangeHandler final : public HTTPResponseHandler {
public:
    ExchangeHandler(ProviderStream::Producer& producer, const HTTPExchange& exchange)
        : producer_(producer), exchange_(exchange) {}

    void onStatus(int status) override { status_ = status; }

    // An error body is read for its message only; a body cut short by a dropped connection
    // or a stall still ends the stream with the status and the text read so far.
    bool readingErrorBody() const { return status_ != 200; }

    bool onBody(std::string_view bytes) override {
        if (status_ != 200) return readError(bytes);
        return splitter_.feed(bytes, [this](std::string_view line) { return handleLine(line); });
    }

    // Ends the stream once the transfer completed (or was stopped by this handler).
    void finish() {
        if (status_ != 200) {
            splitter_.finish([this](std::string_view line) { return appendError(line); });
            auto message = errorMessage(errorBody_);
            if (message) message = withoutKey(std::move(*message), exchange_.apiKey);
            producer_.fail(providerErrorForHTTPStatus(status_, message));
            return;
        }
        if (!end_) splitter_.finish([this](std::string_view line) { return handleLine(line); });
        // Let go of the answer before the stream ends: the consumer then holds the only handle
        // on it and takes the completed text without a copy (TextSoFar::take).
        answer_ = CleanedAnswer();
        if (end_)
            producer_.fail(*end_);
        else
            producer_.finish();
    }

private:
    bool readError(std::string_view bytes) {
        return splitter_.feed(bytes, [this](std::string_view line) { return appendError(line); });
    }

    bool appendError(std::string_view line) {
        errorBody_.append(line.substr(0, maximumErrorBody - errorBody_.size()));
        return errorBody_.size() < maximumErrorBody;
    }

    bool handleLine(std::string_view line) {
        const std::optional<HTTPStreamEvent> event = exchange_.parseEvent(line);
        if (!event) return true;
        switch (event->kind) {
            case HTTPStreamEvent::Kind::text:
                answer_.append(event->text);
                return producer_.yield(answer_.text());
            case HTTPStreamEvent::Kind::failed:
                end_ = ProviderError::transport(withoutKey(event->text, exchange_.apiKey));
                return false;
            case HTTPStreamEvent::Kind::refusal:
                end_ = ProviderError::guardrail();
                return false;
            case HTTPStreamEvent::Kind::cutShort:
                end_ = ProviderError::cutShort();
                return false;
        }
        return true;
    }

    ProviderStream::Producer& producer_;
    const HTTPExchange& exchange_;
    int status_ = 200;  // a transport that reports no status is read as 200
    LineSplitter splitter_;
    CleanedAnswer answer_;
    std::string errorBody_;
    std::optional<ProviderError> end_;
};

void exchangeBody(const HTTPExchange& exchange, ProviderStream::Producer& producer) {
    if (!isUsableAPIKey(exchange.apiKey)) {
        producer.fail(ProviderError::unavailable(ProviderAvailability::Reason::missingAPIKey()));
        return;
    }
    if (!isPermittedEndpoint(exchange.request.url, exchange.vendorHost)) {
        producer.fail(ProviderError::transport(
            "The API address isn't the vendor's own, so the key wasn't sent."));
        return;
    }
    ExchangeHandler handler(producer, exchange);
    const auto sent = exchange.transport->post(exchange.request, handler, producer.stopToken());
    if (sent) return handler.finish();
    if (sent.error().kind == HTTPFailure::Kind::cancelled)
        return producer.fail(ProviderError::cancelled());
    if (handler.readingErrorBody()) return handler.finish();
    producer.fail(ProviderError::transport(withoutKey(sent.error().description, exchange.apiKey)));
}

std::string lowercasedASCII(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

}  // namespace

ProviderStream runHTTPExchange(HTTPExchange exchange) {
    return ProviderStream::run([exchange = std::move(exchange)](ProviderStream::Producer producer) {
        try {
            exchangeBody(exchange, producer);
        } catch (const std::exception& error) {
            producer.fail(ProviderError::transport(withoutKey(error.what(), exchange.apiKey)));
        }
    });
}

bool isUsableAPIKey(std::string_view key) {
    return !key.empty() && std::none_of(key.begin(), key.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

bool isPermittedEndpoint(std::string_view url, std::string_view vendorHost) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return false;
    const std::string scheme = lowercasedASCII(url.substr(0, schemeEnd));
    std::string_view authority = url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    const std::string name = lowercasedASCII(host);
    const bool loopback = name == "127.0.0.1" || name == "localhost" || name == "[::1]";
    if (loopback) return scheme == "http" || scheme == "https";
    return scheme == "https" && name == lowercasedASCII(vendorHost);
}

}  // namespace tone
