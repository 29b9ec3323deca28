<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Lumivel 阅读器</translation>
    </message>
</context>
<context>
    <name>CategoryUserUIService</name>
    <message>
        <source>defaultCategory</source>
        <translation>默认分类</translation>
    </message>
</context>
<context>
    <name>UserTypeFaceService</name>
    <message>
        <source>unDownload</source>
        <translation>（未下载）</translation>
    </message>
</context>
<context>
    <name>UserService</name>
    <message>
        <source>Reader</source>
        <translation>读者</translation>
    </message>
</context>
</TS>
