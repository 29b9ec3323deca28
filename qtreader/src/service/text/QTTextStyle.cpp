#include "qtreader/src/service/text/QTTextStyle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <QDebug>
#include <QList>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/TableColumnFit.h"
#include "engine/foundation/text/TextStyle.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

namespace {

// Style keys with a meaning of their own (the others are lengths from 100 or ignored).
constexpr int32_t kKeyTextAlign = 0;
constexpr int32_t kKeyBold = 1;
constexpr int32_t kKeyItalic = 2;
constexpr int32_t kKeyDecoration = 3;
constexpr int32_t kKeyVerticalAlign = 4;
constexpr int32_t kKeyListType = 5;
constexpr int32_t kKeyAttribute6 = 6;
constexpr int32_t kKeyBorderLeftStyle = 7;
constexpr int32_t kKeyBorderTopStyle = 8;
constexpr int32_t kKeyBorderRightStyle = 9;
constexpr int32_t kKeyBorderBottomStyle = 10;
constexpr int32_t kKeyRowspan = 11;
constexpr int32_t kKeyColspan = 12;
constexpr int32_t kKeyOuterListType = 13;
constexpr int32_t kKeyOuterItemNumber = 14;
// Then the marker and number of the items two (15, 16) and three (17, 18) list levels left.
constexpr int32_t kKeyFartherListType = 15;
constexpr int32_t kKeyLastFarther = 18;
constexpr int32_t kKeyCellColumn = 19;
constexpr int32_t kKeyRightRun = 21;
constexpr int32_t kKeyTableColumns = 22;
constexpr int32_t kKeyDirection = 23;
constexpr int32_t kKeyItemParagraph = 24;
// The bytes of an integer value written wide (six 6-bit groups: the values past a signed byte).
constexpr int kWideIntegerBytes = 6;
constexpr int32_t kKeyFontFamily = 50;
constexpr int32_t kKeyColor = 51;
constexpr int32_t kKeyBackgroundColor = 52;
constexpr int32_t kKeyExtraText = 53;
constexpr int32_t kKeyBorderLeftColor = 54;
constexpr int32_t kKeyBorderTopColor = 55;
constexpr int32_t kKeyBorderRightColor = 56;
constexpr int32_t kKeyBorderBottomColor = 57;
constexpr int32_t kKeyItemFontFamily = 60;
constexpr int32_t kKeyFirstLength = 100;

constexpr int32_t kUnitPx = 0;
// The reader's character cells of a first-line indent (the engine's TextStyle::kUnitCell), read by the layout.
constexpr int32_t kUnitCell = 12;

// The text size lengths fall back to while no reader configuration exists.
constexpr int kDefaultTextSize = 18;

int readerTextSize()
{
    int size = kDefaultTextSize;
    return ConfigCoreService::instanceTextSize(&size) ? size : kDefaultTextSize;
}

// A double outside the float range becomes an infinity instead of an undefined conversion.
float toSingle(double value)
{
    if (value > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -static_cast<double>(std::numeric_limits<float>::max())) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// The leading decimal number of `text` as the C library's atof reads it in the "C" locale (leading white space
// and a sign allowed, trailing bytes ignored, 0 when there is no number). The program's locale must not change
// how a style reads: a decimal comma locale would turn "1.5" into 1.
double leadingNumber(const QByteArray& text)
{
    const char* begin = text.constData();
    const char* const end = begin + text.size();
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r'))) {
        ++begin;
    }
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    double number = 0;
    const std::from_chars_result result = std::from_chars(begin, end, number);
    if (result.ec == std::errc::result_out_of_range) {
        number = std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        number = 0;
    }
    return negative ? -number : number;
}

// A cell's row or column span as read: 0 for none (1 or less), at most TableColumnFit::kMaxColumns, as the parser
// writes them (a damaged file's values are kept in that range).
int32_t spanOf(int32_t value)
{
    return value > 1 ? std::min(value, TableColumnFit::kMaxColumns) : 0;
}

} // namespace

QTTextStyle::QTTextStyle() = default;

QTTextStyle::~QTTextStyle() = default;

void QTTextStyle::parseData(const char* bytes, int32_t start, int32_t length)
{
    if (bytes == nullptr || length <= 0) {
        return;
    }
    parse(QByteArray(bytes + start, length));
}

void QTTextStyle::parse(const QByteArray& text)
{
    // The entries are 16-bit units, read as bytes: splitting at the ';' and ':' bytes leaves the high byte of
    // each separator unit at the start of the next piece, so the key is the first non-zero byte of its piece
    // (key 0, text-align, is written as a zero unit) and the value bytes are the low bytes at the odd offsets.
    const QList<QByteArray> entries = text.split(';');
    for (const QByteArray& entry : entries) {
        const QList<QByteArray> parts = entry.split(':');
        if (parts.size() < 2) {
            continue;
        }
        int32_t key = 0;
        for (const char byte : parts[0]) {
            if (byte != 0) {
                key = static_cast<signed char>(byte);
                break;
            }
        }
        QByteArray value;
        const QByteArray& raw = parts[1];
        for (int i = 1; i < raw.size(); i += 2) {
            value.append(raw[i]);
        }
        applyEntry(key, value);
    }
}

void QTTextStyle::applyEntry(int32_t key, const QByteArray& value)
{
    if (value.isEmpty()) {
        // Only the extra text takes an empty value; every other key keeps what it had.
        if (key == kKeyExtraText) {
            extraText = std::string();
        } else if (key == kKeyItemFontFamily) {
            itemFontFamily = std::string();
        }
        return;
    }
    // An integer: one signed byte, or six bytes of 6 bits each, the most significant first (see the engine's
    // TextModel: the values past a byte, and those whose byte is a separator).
    int32_t first = static_cast<signed char>(value[0]);
    if (value.size() == kWideIntegerBytes) {
        uint32_t bits = 0;
        for (const char byte : value) {
            bits = (bits << 6) | (static_cast<uint32_t>(static_cast<unsigned char>(byte)) & 0x3F);
        }
        first = static_cast<int32_t>(bits);
    }
    switch (key) {
    case kKeyTextAlign:
        textAlign = first;
        return;
    case kKeyVerticalAlign:
        verticalAlign = first;
        return;
    case kKeyListType:
        listType = first;
        return;
    case kKeyAttribute6:
        attribute6 = first;
        return;
    case kKeyOuterListType:
        outerListType = first;
        return;
    case kKeyOuterItemNumber:
        outerItemNumber = first;
        return;
    case kKeyFartherListType:
    case kKeyFartherListType + 1:
    case kKeyFartherListType + 2:
    case kKeyLastFarther: {
        const auto level = static_cast<std::size_t>((key - kKeyFartherListType) / 2);
        ((key - kKeyFartherListType) % 2 == 0 ? fartherListTypes : fartherItemNumbers)[level] = first;
        return;
    }
    case kKeyBold:
        bold = first > 0;
        return;
    case kKeyItalic:
        italic = first > 0;
        return;
    case kKeyDecoration:
        decoration = first > 0;
        return;
    case kKeyBorderLeftStyle:
        borderLeftStyle = first;
        return;
    case kKeyBorderTopStyle:
        borderTopStyle = first;
        return;
    case kKeyBorderRightStyle:
        borderRightStyle = first;
        return;
    case kKeyBorderBottomStyle:
        borderBottomStyle = first;
        return;
    case kKeyRowspan:
        rowspan = spanOf(first);
        if (first > 10) {
            qDebug().noquote() << QStringLiteral("Rowspan : %1").arg(first);
        }
        return;
    case kKeyColspan:
        colspan = spanOf(first);
        if (first > 10) {
            qDebug().noquote() << QStringLiteral("Colspan : %1").arg(first);
        }
        return;
    case kKeyCellColumn:
        cellColumn = first;
        return;
    case kKeyRightRun:
        rightRun = first > 0;
        return;
    case kKeyItemParagraph:
        itemParagraph = first > 0;
        return;
    case kKeyTableColumns:
        tableColumns = std::min(std::max(first, 0), TableColumnFit::kMaxColumns);
        return;
    case kKeyDirection:
        direction = first == kDirectionLeftToRight || first == kDirectionRightToLeft ? first : kDirectionNone;
        return;
    case kKeyFontFamily:
        fontFamily = value.toStdString();
        return;
    case kKeyItemFontFamily:
        itemFontFamily = value.toStdString();
        return;
    case kKeyColor:
        color = parseColor(value);
        return;
    case kKeyBackgroundColor:
        backgroundColor = parseColor(value);
        return;
    case kKeyExtraText:
        extraText = value.toStdString();
        return;
    case kKeyBorderLeftColor:
        borderLeftColor = parseColor(value);
        return;
    case kKeyBorderTopColor:
        borderTopColor = parseColor(value);
        return;
    case kKeyBorderRightColor:
        borderRightColor = parseColor(value);
        return;
    case kKeyBorderBottomColor:
        borderBottomColor = parseColor(value);
        return;
    default:
        break;
    }
    if (key < kKeyFirstLength) {
        return; // keys 20, 24 to 49 and 58 to 99 carry nothing this side reads
    }
    // A length: the decimal text, then one byte with the unit code.
    const int32_t unit = static_cast<signed char>(value[value.size() - 1]);
    if (unit < kUnitPx || unit > kUnitCell) {
        return;
    }
    // The small addend keeps a value such as 1.4 (read as 1.39999...) from losing a pixel when it is truncated.
    const double number = leadingNumber(value.left(value.size() - 1));
    setLength(key, static_cast<double>(toSingle(number + 0.00001)), unit);
}

QTTextLength* QTTextStyle::lengthOf(int32_t key)
{
    switch (key) {
    case 100:
        return &length100;
    case 101:
        return &paddingLeft;
    case 102:
        return &paddingTop;
    case 103:
        return &paddingRight;
    case 104:
        return &paddingBottom;
    case 105:
        return &length105;
    case 106:
        return &marginLeft;
    case 107:
        return &marginTop;
    case 108:
        return &marginRight;
    case 109:
        return &marginBottom;
    case 110:
        return &fontSize;
    case 111:
        return &textIndent;
    case 112:
        return &lineHeight;
    case 113:
        return &width;
    case 114:
        return &height;
    case 115:
        return &borderLeftWidth;
    case 116:
        return &borderTopWidth;
    case 117:
        return &borderRightWidth;
    case 118:
        return &borderBottomWidth;
    default:
        return nullptr;
    }
}

void QTTextStyle::setLength(int32_t key, double value, int32_t unit)
{
    QTTextLength* length = lengthOf(key);
    if (length == nullptr) {
        return;
    }
    length->value = value;
    length->unit = unit;
}

std::optional<QColor> QTTextStyle::parseColor(const QByteArray& text)
{
    if (text == "transparent") {
        return QColor(0, 0, 0, 0);
    }
    if (!text.startsWith('#')) {
        return std::nullopt;
    }
    QByteArray digits = text.mid(1);
    if (digits.size() == 3) {
        const QByteArray shortForm = digits;
        digits.clear();
        for (const char digit : shortForm) {
            digits.append(digit).append(digit);
        }
    }
    QColor colour;
    colour.setNamedColor(QString::fromLatin1('#' + digits));
    return colour;
}

int lengthToPixel(float value, int unit, int base)
{
    if (value == 0.0f) {
        return readerTextSize();
    }
    if (unit == kUnitPx) {
        return TextStyle::layoutLengthToPixel(value, unit,
                                              base); // no base needed: the reader's size is not read (every word asks)
    }
    return TextStyle::layoutLengthToPixel(value, unit, base == 0 ? readerTextSize() : base);
}

int fontSizeToPixel(const QTTextLength& size)
{
    return std::min(lengthToPixel(static_cast<float>(size.value), size.unit, 0), TextStyle::kMaxFontPixels);
}

int styleLengthToPixel(const QTTextLength* record, int base)
{
    if (record == nullptr) {
        return 0;
    }
    return TextStyle::layoutLengthToPixel(toSingle(record->value), record->unit, base == 0 ? readerTextSize() : base);
}
