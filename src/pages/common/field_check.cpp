#include "pages/common/field_check.h"

#include "protocol/messages.h"

#include <algorithm>

namespace {

bool isControl(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString refusedField(const std::vector<TextField>& fields) {
    for (const TextField& field : fields) {
        if (std::any_of(field.text->begin(), field.text->end(), isControl)) {
            return QString::fromLatin1(msg::kControlRefused).arg(field.label);
        }
        if (field.commaRefused && field.text->find(L',') != std::wstring::npos) {
            return QString::fromLatin1(msg::kCommaRefused).arg(field.label);
        }
    }
    return {};
}
