/*
 * Converts between QString and GB18030 bytes; decoding falls back to GBK, then to the local 8-bit
 * encoding, when the system offers no such converter.
 */
#include "platform/ansi_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kao::platform {

QByteArray EncodeAnsiText(const QString& text)
{
    QStringEncoder gbk("GB18030");
    return gbk.encode(text);
}

QString DecodeAnsiText(QByteArrayView bytes)
{
    for (const char* name : {"GB18030", "GBK"}) {
        QStringDecoder decoder(name);
        if (decoder.isValid()) return decoder.decode(bytes);
    }
    return QString::fromLocal8Bit(bytes);
}

}  // namespace kao::platform
