<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
    <context>
        <name>MainWindow</name>
        <message>
            <source>MainWindow</source>
            <translation>Lumivel</translation>
        </message>
    </context>
    <context>
        <name>CategoryUserUIService</name>
        <message>
            <source>defaultCategory</source>
            <translation>Default category</translation>
        </message>
    </context>
    <context>
        <name>UserTypeFaceService</name>
        <message>
            <source>unDownload</source>
            <translation>(not downloaded)</translation>
        </message>
    </context>
    <context>
        <name>LumivelMainUIService</name>
        <message>
            <source>Exit</source>
            <translation>Exit</translation>
        </message>
        <message>
            <source>Hint</source>
            <translation>Hint</translation>
        </message>
    </context>
    <context>
        <name>ButtonLoadCheckCodeService</name>
        <message>
            <source>loadInvitCode</source>
            <translation>LoadCheckCode</translation>
        </message>
    </context>
    <context>
        <name>AppCommonUIService</name>
        <message>
            <source>CloseMessage</source>
            <translation>Close</translation>
        </message>
    </context>
    <context>
        <name>MindNodeService</name>
        <message>
            <source>NewMind</source>
            <translation>NewMind</translation>
        </message>
    </context>
    <context>
        <name>MindScence</name>
        <message>
            <source>Add SubNode</source>
            <translation>Add sub node</translation>
        </message>
        <message>
            <source>Remove Current Node</source>
            <translation>Remove current node</translation>
        </message>
    </context>
    <context>
        <name>CatalogUIService</name>
        <message>
            <source>Table of contents</source>
            <translation>Table of content</translation>
        </message>
        <message>
            <source>ExpandAllSubCatalog</source>
            <translation>ExpandAllSubCatalog</translation>
        </message>
        <message>
            <source>CollapseAllSubCatalog</source>
            <translation>CollapseAllSubCatalog</translation>
        </message>
        <message>
            <source>ShowCatalogMind</source>
            <translation>ShowCatalogMind</translation>
        </message>
    </context>
    <context>
        <name>PDFService</name>
        <message>
            <source>"%1" cannot be opened: the PDF library could not start.</source>
            <translation>"%1" cannot be opened: the PDF library could not start.</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: it is not a PDF file, or it is damaged beyond repair.</source>
            <translation>"%1" cannot be opened: it is not a PDF file, or it is damaged beyond repair.</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: it is protected by a password.</source>
            <translation>"%1" cannot be opened: it is protected by a password.</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: none of its pages can be read.</source>
            <translation>"%1" cannot be opened: none of its pages can be read.</translation>
        </message>
        <message>
            <source>"%1" was closed: page %2 cannot be drawn.</source>
            <translation>"%1" was closed: page %2 cannot be drawn.</translation>
        </message>
    </context>
</TS>
