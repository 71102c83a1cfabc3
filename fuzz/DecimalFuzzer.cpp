// Feeds arbitrary text to the exact decimal reader, and arbitrary doubles to its conversion.
// A decimal that was read writes a plain text that reads back as itself, the same whether it
// came as bytes or as UTF-16; a finite double that converts comes back as the same double.
#include "Require.h"
#include "core/json/Decimal.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

using namespace ferrolune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decimal = Decimal::fromText(text);
    if (decimal) {
        const std::string plain = decimal->text();
        require(plain.find_first_of("eE") == std::string::npos);
        require(Decimal::fromText(plain) == decimal);
        require(std::isfinite(decimal->toDouble()));
    }
    const QString wide = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (wide.toUtf8() == QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        require(Decimal::fromText(QStringView(wide)) == decimal);

    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const auto converted = Decimal::fromDouble(value);
        if (value == 0)
            require(converted && converted->isZero());
        if (converted)
            require(converted->toDouble() == value);
    }
    return 0;
}
