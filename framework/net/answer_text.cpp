#include "framework/net/answer_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <string_view>

#include "framework/net/http_fields.h"

namespace fw {

namespace {

QStringDecoder decoderFor(const std::string& charset) {
    if (!charset.empty()) {
        QStringDecoder named(charset.c_str(), QStringDecoder::Flag::Stateless);
        if (named.isValid()) return named;
    }
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
}

}  // namespace

std::string declaredCharset(const std::string& contentType) {
    // type/subtype; name=value; ...  (names are case-insensitive, values may be quoted)
    std::size_t at = contentType.find(';');
    while (at != std::string::npos) {
        const std::size_t next = contentType.find(';', at + 1);
        const std::string_view param =
            std::string_view(contentType)
                .substr(at + 1, next == std::string::npos ? next : next - at - 1);
        const std::size_t eq = param.find('=');
        if (eq != std::string::npos &&
            sameName(withoutSpaceAround(param.substr(0, eq)), "charset")) {
            std::string value(withoutSpaceAround(param.substr(eq + 1)));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        at = next;
    }
    return {};
}

std::string answerText(const std::string& bytes, const std::string& contentType) {
    QStringDecoder decoder = decoderFor(declaredCharset(contentType));
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (std::string_view(decoder.name()) == "UTF-8" && view.isValidUtf8()) return bytes;

    // The decoder replaces what it cannot read with U+FFFD; stateless, it also replaces a sequence
    // cut off at the end instead of waiting for the rest.
    QString text = decoder.decode(view);
    QByteArray utf8 = text.toUtf8();
    std::string out(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // An answer may carry credentials; the copies made on the way go with their content.
    text.fill(QChar(0));
    utf8.fill('\0');
    return out;
}

}  // namespace fw
