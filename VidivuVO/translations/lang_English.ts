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
</TS>
