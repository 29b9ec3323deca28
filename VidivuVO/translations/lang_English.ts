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
</TS>
