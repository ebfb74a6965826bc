#include "framework/net/answer_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <string_view>

namespace fw {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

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
        const std::string param =
            contentType.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        const std::size_t eq = param.find('=');
        if (eq != std::string::npos && lower(trimmed(param.substr(0, eq))) == "charset") {
            std::string value = trimmed(param.substr(eq + 1));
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
