/*
 * Fills a BookInfo from the metadata section of an OPF package through a small state machine on
 * m_state. startElementHandler moves from kOutside to kMetadata at the metadata element, then into
 * a field state for each recognised child. characterDataHandler gathers that field's text in
 * m_buffer, and endElementHandler trims and stores it, then returns to kMetadata. The closing
 * metadata tag interrupts the parse.
 */
#include "engine/formats/epub/OEBMetaInfoReader.h"

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BookInfo.h"

namespace {

// A language code without its region or variant: cut at the first "-", then at the first "_".
std::string languageCode(std::string language)
{
    // Example: "zh_Hant-TW" is first cut to "zh_Hant", then to "zh"; a code with neither separator
    // comes back unchanged.
    const std::size_t dash = language.find('-');
    if (dash != std::string::npos) {
        language.resize(dash);
    }
    const std::size_t underscore = language.find('_');
    if (underscore != std::string::npos) {
        language.resize(underscore);
    }
    return language;
}

} // namespace

OEBMetaInfoReader::OEBMetaInfoReader(BookInfo* bookInfo)
    : m_bookInfo(bookInfo)
{
    m_bookInfo->bookTitle.clear();
    m_bookInfo->publisher.clear();
}

bool OEBMetaInfoReader::isDublinCoreTag(const std::string& name, const std::string& tag) const
{
    return testTag(kDublinCoreNamespace, name, tag) || testTag(kOldDublinCoreNamespace, name, tag);
}

bool OEBMetaInfoReader::isMetadataTag(const std::string& tag) const
{
    return testTag(kOpfNamespace, "metadata", tag) || tag == "dc-metadata";
}

bool OEBMetaInfoReader::readMetaInfo(const File& file)
{
    m_state = kOutside;
    m_buffer.clear();
    // endElementHandler stops the parse with interrupt() at the end of the metadata; checking
    // isInterrupted() lets that stop count as success, whatever readDocument reports.
    if (readDocument(file) || isInterrupted()) {
        return true;
    }
    LogInstanceProducer::getInstance()->getLogInstance()->error("OEBMetaInfoReader",
                                                                "Reading book base info fail .....");
    return false;
}

void OEBMetaInfoReader::startElementHandler(const char* tag, const char** attributes)
{
    if (tag == nullptr) {
        return;
    }
    const std::string name = UnicodeUtil::toLower(tag);
    if (m_state == kOutside) {
        if (isMetadataTag(name)) {
            m_state = kMetadata;
        }
        return;
    }
    // Inside a field, a nested start tag leaves the state alone, so its text joins the field's
    // buffer.
    if (m_state != kMetadata) {
        return;
    }
    if (isDublinCoreTag("title", name)) {
        m_state = kTitle;
    } else if (isDublinCoreTag("language", name)) {
        m_state = kLanguage;
    } else if (isDublinCoreTag("publisher", name)) {
        m_state = kPublisher;
    } else if (isDublinCoreTag("creator", name)) {
        m_state = kAuthor;
    } else if (name == "meta") {
        // kMeta gathers no text; it only makes the matching end tag bring the state back to
        // kMetadata.
        m_state = kMeta;
        const char* metaName = attributeValue(attributes, "name");
        const char* content = attributeValue(attributes, "content");
        if (metaName != nullptr && content != nullptr && UnicodeUtil::toLower(metaName) == "cover") {
            m_bookInfo->coverId = content;
        }
    }
}

void OEBMetaInfoReader::characterDataHandler(const char* text, int length)
{
    if ((m_state == kAuthor || m_state == kPublisher || m_state == kTitle || m_state == kLanguage) && text != nullptr
        && length > 0) {
        // A field's text may come in several calls; appending joins them until the end tag.
        m_buffer.append(text, static_cast<std::size_t>(length));
    }
}

void OEBMetaInfoReader::endElementHandler(const char* tag)
{
    if (tag == nullptr) {
        return;
    }
    // Blank text trims to empty, so the check below leaves an earlier value of that field in
    // place.
    UnicodeUtil::trim(m_buffer);
    if (m_state == kOutside) {
        return;
    }
    if (m_state == kMetadata && isMetadataTag(UnicodeUtil::toLower(tag))) {
        m_state = kOutside;
        interrupt();
        return;
    }
    if (!m_buffer.empty()) {
        switch (m_state) {
        case kAuthor:
            m_bookInfo->author = m_buffer;
            break;
        case kPublisher:
            m_bookInfo->publisher = m_buffer;
            break;
        case kTitle:
            m_bookInfo->bookTitle = m_buffer;
            break;
        case kLanguage:
            m_bookInfo->language = languageCode(m_buffer);
            break;
        default:
            break;
        }
    }
    m_buffer.clear();
    // Any end tag inside the metadata, the field's own or a nested one, returns to kMetadata with
    // an empty buffer.
    m_state = kMetadata;
}
