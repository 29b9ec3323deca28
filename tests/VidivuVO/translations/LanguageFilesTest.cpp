#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// The folders whose code shows text to the reader.
const QStringList kCodeFolders
    = {QStringLiteral("VidivuVO"), QStringLiteral("qtreader"), QStringLiteral("mind"), QStringLiteral("platform")};

// "context: source" of every message of a language file that has no finished translation.
QStringList untranslated(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("cannot read ") + path};
    }
    QStringList missing;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            if (xml.readElementText().trimmed().isEmpty() || unfinished) {
                missing << context + QStringLiteral(": ") + source;
            }
        }
    }
    if (xml.hasError()) {
        missing << path + QStringLiteral(": ") + xml.errorString();
    }
    return missing;
}

// Every text the code hands to tr() reads in Chinese when the reader chose Chinese: the Chinese language file, brought
// up to date with the code by Qt's own reader of tr() calls, has a translation for each (a missing one shows the
// English source in the middle of a Chinese window).
TEST(LanguageFilesTest, EveryTextOfTheCodeHasAChineseTranslation)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString copy = work.filePath(QStringLiteral("lang_Chinses.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMIVEL_SOURCE_DIR "/VidivuVO/translations/lang_Chinses.ts"), copy));
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(untranslated(copy).isEmpty()) << untranslated(copy).join('\n').toStdString();

    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(LUMIVEL_SOURCE_DIR));
    lupdate.start(QStringLiteral(LUMIVEL_LUPDATE),
                  QStringList {QStringLiteral("-silent"), QStringLiteral("-no-obsolete")} + kCodeFolders
                      + QStringList {QStringLiteral("-ts"), copy});
    ASSERT_TRUE(lupdate.waitForFinished(60000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    const QStringList missing = untranslated(copy);
    EXPECT_TRUE(missing.isEmpty()) << "texts without a Chinese translation:\n" << missing.join('\n').toStdString();
}

} // namespace
