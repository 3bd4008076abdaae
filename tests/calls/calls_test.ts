<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QApplication</name>
    <message>
        <source>An error occured. Please try again.</source>
        <translation>Fehler. Bitte erneut versuchen.</translation>
    </message>
    <message>
        <source>Error happened</source>
        <translation>Ein Fehler ist aufgetreten</translation>
    </message>
    <message>
        <source>Please drop the active call to continue</source>
        <translation>Bitte den laufenden Anruf beenden</translation>
    </message>
</context>
<context>
    <name>crv::RVApp</name>
    <message>
        <source>Failed to load meeting participants.</source>
        <translation>Teilnehmer konnten nicht geladen werden.</translation>
    </message>
    <message>
        <source>Failed to load calendar.</source>
        <translation>Kalender konnte nicht geladen werden.</translation>
    </message>
</context>
</TS>
