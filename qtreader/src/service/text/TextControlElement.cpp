/*
 * Keeps one process-wide map from control code to its shared element, filled on first use under a
 * mutex.
 */
#include "qtreader/src/service/text/TextControlElement.h"

#include <map>

#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"
#include "qtreader/src/service/text/QTTextStyle.h"

namespace {

// The control element map, shared by every open book. Never destroyed: the elements live for the whole process.
struct ControlElementMap
{
    Mutex mutex;
    std::map<int32_t, TextControlElement*> elements GUARDED_BY(mutex);
};

ControlElementMap& controlElementMap()
{
    static ControlElementMap* const map = new ControlElementMap;
    return *map;
}

} // namespace

TextControlElement::TextControlElement(int32_t controlCode)
    : code(controlCode)
{ }

TextControlElement::~TextControlElement() = default;

TextControlElement* TextControlElement::getInstance(int32_t code)
{
    // Only the low byte keys the map: codes 0x105 and 0x05 give the same element, whose code is 5.
    const int32_t key = code & 0xFF;
    ControlElementMap& map = controlElementMap();
    MutexLock lock(&map.mutex);
    // operator[] inserts a null slot for a new key, and the reference lets the element be made in
    // place under the same lock, so one code never gets two elements.
    TextControlElement*& element = map.elements[key];
    if (element == nullptr) {
        element = new TextControlElement(key);
    }
    return element;
}

QPointer<QTTextStyle> TextControlElement::getTextStyle() const
{
    return QPointer<QTTextStyle>();
}
