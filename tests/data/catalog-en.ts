<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- An English catalog whose text shows that it was the one consulted. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Corvane::DeviceInterface</name>
    <message>
        <source>Network Share</source>
        <comment>Network Share device type</comment>
        <translation>Network Share (English catalog)</translation>
    </message>
</context>
</TS>
