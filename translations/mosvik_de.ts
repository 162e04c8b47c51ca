<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>mosvik::AboutBox</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version 5.01</source>
        <translation>Version 5.01</translation>
    </message>
    <message>
        <source>This software is based in part on the work of the Independent JPEG Group.</source>
        <translation>Diese Software basiert teilweise auf der Arbeit der Independent JPEG Group.</translation>
    </message>
    <message>
        <source>Sample pictures:</source>
        <translation>Beispielbilder:</translation>
    </message>
    <message>
        <source>Music:</source>
        <translation>Musik:</translation>
    </message>
    <message>
        <source>The Mosvik developers</source>
        <translation>Die Mosvik-Entwickler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Mosvik Lite Edition</source>
        <translation>Mosvik Lite Edition</translation>
    </message>
    <message>
        <source>Version 5.0</source>
        <translation>Version 5.0</translation>
    </message>
    <message>
        <source>This jigsaw puzzle was created by the full version of Mosvik 5.0.</source>
        <translation>Dieses Puzzle wurde mit der Vollversion von Mosvik 5.0 erstellt.</translation>
    </message>
    <message>
        <source>Get the full version of Mosvik</source>
        <translation>Die Vollversion von Mosvik holen</translation>
    </message>
    <message>
        <source>The full version of Mosvik 5.0 allows you to:</source>
        <translation>Mit der Vollversion von Mosvik 5.0 können Sie:</translation>
    </message>
    <message>
        <source>* Play jigsaw puzzle using your own pictures.</source>
        <translation>* Puzzles aus eigenen Bildern spielen.</translation>
    </message>
    <message>
        <source>* Send jigsaw puzzle to your friends.</source>
        <translation>* Puzzles an Freunde senden.</translation>
    </message>
    <message>
        <source>* Play MIDI music while you&apos;re solving the puzzle.</source>
        <translation>* Beim Puzzeln MIDI-Musik hören.</translation>
    </message>
    <message>
        <source>* Customize the size of puzzle pieces.</source>
        <translation>* Die Größe der Puzzleteile anpassen.</translation>
    </message>
    <message>
        <source>* Print jigsaw puzzles on paper.</source>
        <translation>* Puzzles auf Papier drucken.</translation>
    </message>
    <message>
        <source>* Record best times ever played.</source>
        <translation>* Bestzeiten festhalten.</translation>
    </message>
    <message>
        <source>* and many more....</source>
        <translation>* und vieles mehr ...</translation>
    </message>
</context>
<context>
    <name>mosvik::Application</name>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Ein unbekannter Fehler ist aufgetreten.</translation>
    </message>
</context>
<context>
    <name>mosvik::BestTimesDialog</name>
    <message>
        <source>Best Times</source>
        <translation>Bestzeiten</translation>
    </message>
    <message>
        <source>File name: </source>
        <translation>Dateiname: </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Pieces</source>
        <translation>Teile</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Times</source>
        <translation>Zeiten</translation>
    </message>
</context>
<context>
    <name>mosvik::GameWindow</name>
    <message>
        <source>Show &amp;thumbnail</source>
        <translation>&amp;Vorschaubild zeigen</translation>
    </message>
</context>
<context>
    <name>mosvik::HelpWindow</name>
    <message>
        <source>Mosvik Help</source>
        <translation>Mosvik-Hilfe</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
</context>
<context>
    <name>mosvik::MainWindow</name>
    <message>
        <source>All (*.jpg;*.jpeg;*.png;*.webp;*.tif;*.tiff;*.gif;*.bmp)|*.jpg;*.jpeg;*.png;*.webp;*.tif;*.tiff;*.gif;*.bmp|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|PNG Image File (*.png)|*.png|WebP Image File (*.webp)|*.webp|TIFF Image File (*.tif;*.tiff)|*.tif;*.tiff|GIF Image File (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp</source>
        <translation>Alle Bilder (*.jpg;*.jpeg;*.png;*.webp;*.tif;*.tiff;*.gif;*.bmp)|*.jpg;*.jpeg;*.png;*.webp;*.tif;*.tiff;*.gif;*.bmp|JPEG-Bilddatei (*.jpg)|*.jpg|JPEG-Bilddatei (*.jpeg)|*.jpeg|PNG-Bilddatei (*.png)|*.png|WebP-Bilddatei (*.webp)|*.webp|TIFF-Bilddatei (*.tif;*.tiff)|*.tif;*.tiff|GIF-Bilddatei (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp</translation>
    </message>
    <message>
        <source>Mosvik files (*.mzk)|*.mzk</source>
        <translation>Mosvik-Dateien (*.mzk)|*.mzk</translation>
    </message>
    <message>
        <source>&amp;Game</source>
        <translation>&amp;Spiel</translation>
    </message>
    <message>
        <source>&amp;New game</source>
        <translation>&amp;Neues Spiel</translation>
    </message>
    <message>
        <source>&amp;Open image...</source>
        <translation>Bild &amp;öffnen...</translation>
    </message>
    <message>
        <source>&amp;Load game...</source>
        <translation>Spiel &amp;laden...</translation>
    </message>
    <message>
        <source>&amp;Reopen</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Save game....</source>
        <translation>Spiel &amp;speichern...</translation>
    </message>
    <message>
        <source>&amp;Best times...</source>
        <translation>&amp;Bestzeiten...</translation>
    </message>
    <message>
        <source>&amp;Print jigsaw...</source>
        <translation>Puzzle &amp;drucken...</translation>
    </message>
    <message>
        <source>Send jigsaw to &amp;friend...</source>
        <translation>Puzzle an &amp;Freunde senden...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>B&amp;eenden</translation>
    </message>
    <message>
        <source>&amp;Level</source>
        <translation>St&amp;ufe</translation>
    </message>
    <message>
        <source>&amp;Beginner</source>
        <translation>&amp;Einsteiger</translation>
    </message>
    <message>
        <source>&amp;Novice</source>
        <translation>&amp;Anfänger</translation>
    </message>
    <message>
        <source>&amp;Intermediate</source>
        <translation>&amp;Mittel</translation>
    </message>
    <message>
        <source>&amp;Advanced</source>
        <translation>&amp;Fortgeschritten</translation>
    </message>
    <message>
        <source>&amp;Resize</source>
        <translation>&amp;Größe</translation>
    </message>
    <message>
        <source>&amp;Normal size</source>
        <translation>&amp;Normale Größe</translation>
    </message>
    <message>
        <source>Zoom in 1&amp;25%</source>
        <translation>Vergrößern auf 1&amp;25 %</translation>
    </message>
    <message>
        <source>Zoom in &amp;150%</source>
        <translation>Vergrößern auf &amp;150 %</translation>
    </message>
    <message>
        <source>Zoom out &amp;90%</source>
        <translation>Verkleinern auf &amp;90 %</translation>
    </message>
    <message>
        <source>Zoom out &amp;80%</source>
        <translation>Verkleinern auf &amp;80 %</translation>
    </message>
    <message>
        <source>Zoom out &amp;70%</source>
        <translation>Verkleinern auf &amp;70 %</translation>
    </message>
    <message>
        <source>Zoom out &amp;60%</source>
        <translation>Verkleinern auf &amp;60 %</translation>
    </message>
    <message>
        <source>Zoom out &amp;50%</source>
        <translation>Verkleinern auf &amp;50 %</translation>
    </message>
    <message>
        <source>&amp;Screen</source>
        <translation>&amp;Bildschirm</translation>
    </message>
    <message>
        <source>Screen #&amp;1</source>
        <translation>Bildschirm &amp;1</translation>
    </message>
    <message>
        <source>Screen #&amp;2</source>
        <translation>Bildschirm &amp;2</translation>
    </message>
    <message>
        <source>&amp;Pieces</source>
        <translation>&amp;Teile</translation>
    </message>
    <message>
        <source>Arrange in &amp;grid</source>
        <translation>Im &amp;Raster anordnen</translation>
    </message>
    <message>
        <source>&amp;Random</source>
        <translation>&amp;Zufällig</translation>
    </message>
    <message>
        <source>&amp;Edge pieces first</source>
        <translation>Rand&amp;teile zuerst</translation>
    </message>
    <message>
        <source>Edge pieces &amp;only</source>
        <translation>&amp;Nur Randteile</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>Voll&amp;bild</translation>
    </message>
    <message>
        <source>Set &amp;music...</source>
        <translation>&amp;Musik wählen...</translation>
    </message>
    <message>
        <source>Set background &amp;color...</source>
        <translation>&amp;Hintergrundfarbe wählen...</translation>
    </message>
    <message>
        <source>Leave full screen</source>
        <translation>Vollbild verlassen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Help &amp;contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>Corvane &amp;home page</source>
        <translation>Corvane-&amp;Homepage</translation>
    </message>
    <message>
        <source>&amp;Mosvik home page</source>
        <translation>&amp;Mosvik-Homepage</translation>
    </message>
    <message>
        <source>&amp;Free pictures</source>
        <translation>&amp;Kostenlose Bilder</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>New game</source>
        <translation>Neues Spiel</translation>
    </message>
    <message>
        <source>Open image</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>Open game</source>
        <translation>Spiel öffnen</translation>
    </message>
    <message>
        <source>Save game</source>
        <translation>Spiel speichern</translation>
    </message>
    <message>
        <source>Best times</source>
        <translation>Bestzeiten</translation>
    </message>
    <message>
        <source>Screen #1</source>
        <translation>Bildschirm 1</translation>
    </message>
    <message>
        <source>Screen #2</source>
        <translation>Bildschirm 2</translation>
    </message>
    <message>
        <source>Show thumbnail</source>
        <translation>Vorschaubild zeigen</translation>
    </message>
    <message>
        <source>Set music</source>
        <translation>Musik wählen</translation>
    </message>
    <message>
        <source>Set background color</source>
        <translation>Hintergrundfarbe wählen</translation>
    </message>
    <message>
        <source>The last game was still in progress when Mosvik closed.

Do you want to continue it?</source>
        <translation>Das letzte Spiel lief noch, als Mosvik beendet wurde.

Möchten Sie es fortsetzen?</translation>
    </message>
    <message>
        <source>another copy of Mosvik is running and keeps its own game.</source>
        <translation>ein weiteres Mosvik läuft bereits und sichert sein eigenes Spiel.</translation>
    </message>
    <message>
        <source>Mosvik cannot write its recovery file in %1.</source>
        <translation>Mosvik kann seine Sicherungsdatei in %1 nicht schreiben.</translation>
    </message>
    <message>
        <source>writing its recovery file in %1 failed; the disk may be full.</source>
        <translation>das Schreiben der Sicherungsdatei in %1 ist fehlgeschlagen; der Datenträger ist vielleicht voll.</translation>
    </message>
    <message>
        <source>This game is not being kept safe: %1</source>
        <translation>Dieses Spiel wird nicht gesichert: %1</translation>
    </message>
    <message>
        <source>1 piece went to Screen #%1.</source>
        <translation>1 Teil wurde auf Bildschirm %1 verschoben.</translation>
    </message>
    <message>
        <source>%1 pieces went to Screen #%2.</source>
        <translation>%1 Teile wurden auf Bildschirm %2 verschoben.</translation>
    </message>
    <message>
        <source>Screen #%1</source>
        <translation>Bildschirm %1</translation>
    </message>
    <message>
        <source>Screen #%1: 1 free piece</source>
        <translation>Bildschirm %1: 1 freies Teil</translation>
    </message>
    <message>
        <source>Screen #%1: %2 free pieces</source>
        <translation>Bildschirm %1: %2 freie Teile</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Load Game</source>
        <translation>Spiel laden</translation>
    </message>
    <message>
        <source>Save Game</source>
        <translation>Spiel speichern</translation>
    </message>
</context>
<context>
    <name>mosvik::Messages</name>
    <message>
        <source>Congratulations. You solved the puzzle.</source>
        <translation>Herzlichen Glückwunsch! Sie haben das Puzzle gelöst.</translation>
    </message>
    <message>
        <source>You have the best time. Please enter your name:</source>
        <translation>Sie haben die Bestzeit erreicht. Bitte geben Sie Ihren Namen ein:</translation>
    </message>
    <message>
        <source>Unable to save the best time to %s.</source>
        <translation>Die Bestzeit kann nicht in %s gespeichert werden.</translation>
    </message>
    <message>
        <source>%s pixels</source>
        <translation>%s Pixel</translation>
    </message>
    <message>
        <source>At %s the picture is wider or taller than Mosvik can play.</source>
        <translation>Mit %s ist das Bild breiter oder höher, als Mosvik spielen kann.</translation>
    </message>
    <message>
        <source>The picture is too large for this computer&apos;s memory (%s).</source>
        <translation>Das Bild ist zu groß für den Speicher dieses Computers (%s).</translation>
    </message>
    <message>
        <source>Unable to open %s.</source>
        <translation>%s kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Mosvik opens %s pictures.</source>
        <translation>Mosvik öffnet Bilder in den Formaten %s.</translation>
    </message>
    <message>
        <source>Cannot create puzzle because the image is too small.</source>
        <translation>Das Puzzle kann nicht erstellt werden, weil das Bild zu klein ist.</translation>
    </message>
    <message>
        <source>Cannot create puzzle.</source>
        <translation>Das Puzzle kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>File %s may be corrupted.</source>
        <translation>Die Datei %s ist möglicherweise beschädigt.</translation>
    </message>
    <message>
        <source>Elapsed time: %s</source>
        <translation>Spielzeit: %s</translation>
    </message>
    <message>
        <source>%s x %s (%s pieces)</source>
        <translation>%s x %s (%s Teile)</translation>
    </message>
    <message>
        <source>The image will be zoomed out because it is too large.</source>
        <translation>Das Bild wird verkleinert, weil es zu groß ist.</translation>
    </message>
    <message>
        <source>JPEG, PNG, WebP, TIFF, GIF and BMP</source>
        <translation>JPEG, PNG, WebP, TIFF, GIF und BMP</translation>
    </message>
    <message>
        <source>Unable to save to %s.</source>
        <translation>%s kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Unable to write to %s.</source>
        <translation>In %s kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Unable to save to %s because the picture&apos;s path is longer than 254 bytes.</source>
        <translation>%s kann nicht gespeichert werden, weil der Pfad des Bildes länger als 254 Bytes ist.</translation>
    </message>
    <message>
        <source>File %s is not a Mosvik 5.0 file.</source>
        <translation>Die Datei %s ist keine Mosvik-5.0-Datei.</translation>
    </message>
    <message>
        <source>Do you want to save the game?</source>
        <translation>Möchten Sie das Spiel speichern?</translation>
    </message>
    <message>
        <source>Do not show this again</source>
        <translation>Nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>The music file %s cannot be found.</source>
        <translation>Die Musikdatei %s wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The music file %s cannot be read.</source>
        <translation>Die Musikdatei %s kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The music file %s cannot be played: %s.</source>
        <translation>Die Musikdatei %s kann nicht abgespielt werden: %s.</translation>
    </message>
    <message>
        <source>The sound font %s cannot be loaded, so no music can be played.</source>
        <translation>Die SoundFont %s kann nicht geladen werden, daher kann keine Musik gespielt werden.</translation>
    </message>
    <message>
        <source>No sound output could be opened (neither PulseAudio nor ALSA answered), so no music can be played.</source>
        <translation>Es konnte keine Tonausgabe geöffnet werden (weder PulseAudio noch ALSA hat geantwortet), daher kann keine Musik gespielt werden.</translation>
    </message>
    <message>
        <source>it is not a MIDI file</source>
        <translation>sie ist keine MIDI-Datei</translation>
    </message>
    <message>
        <source>it is damaged</source>
        <translation>sie ist beschädigt</translation>
    </message>
    <message>
        <source>%s It was skipped.</source>
        <translation>%s Sie wurde übersprungen.</translation>
    </message>
    <message>
        <source>For best results, please do:

* Select Pieces | Arrange in grid menu
* Select Level | Beginner menu

before printing your jigsaw puzzle.</source>
        <translation>Für das beste Ergebnis wählen Sie bitte

* im Menü Teile | Im Raster anordnen
* im Menü Stufe | Einsteiger,

bevor Sie Ihr Puzzle drucken.</translation>
    </message>
    <message>
        <source>Unable to print.</source>
        <translation>Drucken nicht möglich.</translation>
    </message>
    <message>
        <source>Unable to open %s in a web browser.</source>
        <translation>%s kann nicht im Webbrowser geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>mosvik::MusicDialog</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>MIDI files (*.mid)|*.mid</source>
        <translation>MIDI-Dateien (*.mid)|*.mid</translation>
    </message>
    <message>
        <source>Set Music</source>
        <translation>Musik wählen</translation>
    </message>
    <message>
        <source>List of music</source>
        <translation>Musikliste</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Add MIDI files to the list</source>
        <translation>MIDI-Dateien zur Liste hinzufügen</translation>
    </message>
    <message>
        <source>Move up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Play the selected file earlier</source>
        <translation>Die gewählte Datei früher spielen</translation>
    </message>
    <message>
        <source>Move down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Play the selected file later</source>
        <translation>Die gewählte Datei später spielen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Take the selected file off the list</source>
        <translation>Die gewählte Datei aus der Liste nehmen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Empty the list</source>
        <translation>Die Liste leeren</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Play the list from the selected file</source>
        <translation>Die Liste ab der gewählten Datei spielen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Keep the music that plays now</source>
        <translation>Die laufende Musik beibehalten</translation>
    </message>
    <message>
        <source>Do you really want to clear the list?</source>
        <translation>Möchten Sie die Liste wirklich leeren?</translation>
    </message>
</context>
<context>
    <name>mosvik::ProgressWindow</name>
    <message>
        <source>Mosvik - Rendering Puzzle...</source>
        <translation>Mosvik - Puzzle wird erstellt...</translation>
    </message>
</context>
<context>
    <name>mosvik::SendDialog</name>
    <message>
        <source>Executable files (*.exe)|*.exe</source>
        <translation>Ausführbare Dateien (*.exe)|*.exe</translation>
    </message>
    <message>
        <source>Executable files|*</source>
        <translation>Ausführbare Dateien|*</translation>
    </message>
    <message>
        <source>Web pages (*.html)|*.html;*.htm</source>
        <translation>Webseiten (*.html)|*.html;*.htm</translation>
    </message>
    <message>
        <source>Send Jigsaw to Friend</source>
        <translation>Puzzle an Freunde senden</translation>
    </message>
    <message>
        <source> Send as </source>
        <translation> Senden als </translation>
    </message>
    <message>
        <source>A web page, for any computer or phone</source>
        <translation>Eine Webseite, für Computer und Handys</translation>
    </message>
    <message>
        <source>A program for Windows</source>
        <translation>Ein Programm für Windows</translation>
    </message>
    <message>
        <source>A program for Linux</source>
        <translation>Ein Programm für Linux</translation>
    </message>
    <message>
        <source> File name </source>
        <translation> Dateiname </translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source> Message </source>
        <translation> Nachricht </translation>
    </message>
    <message>
        <source>Create exe file</source>
        <translation>Programm erstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Create web page</source>
        <translation>Webseite erstellen</translation>
    </message>
    <message>
        <source>File %1 is exist. Do you want to overwrite it?</source>
        <translation>Die Datei %1 existiert bereits. Möchten Sie sie überschreiben?</translation>
    </message>
    <message>
        <source>File %1 has been created. You may now send it to your friend via e-mail.</source>
        <translation>Die Datei %1 wurde erstellt. Sie können sie jetzt per E-Mail an Ihre Freunde senden.</translation>
    </message>
    <message>
        <source>Cannot create the web page. Make sure that you have %1 file.</source>
        <translation>Die Webseite kann nicht erstellt werden. Stellen Sie sicher, dass die Datei %1 vorhanden ist.</translation>
    </message>
    <message>
        <source>Cannot create the executable file. Make sure that you have mosvik.e32 file.</source>
        <translation>Das Programm kann nicht erstellt werden. Stellen Sie sicher, dass die Datei mosvik.e32 vorhanden ist.</translation>
    </message>
    <message>
        <source>Cannot open file %1.</source>
        <translation>Die Datei %1 kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Cannot write file %1: %2.</source>
        <translation>Die Datei %1 kann nicht geschrieben werden: %2.</translation>
    </message>
</context>
<context>
    <name>mosvik::ThumbnailWindow</name>
    <message>
        <source>Thumbnail</source>
        <translation>Vorschaubild</translation>
    </message>
</context>
<context>
    <name>mosvik::player::PlayerWindow</name>
    <message>
        <source>Mosvik Lite Edition</source>
        <translation>Mosvik Lite Edition</translation>
    </message>
    <message>
        <source>&amp;Game</source>
        <translation>&amp;Spiel</translation>
    </message>
    <message>
        <source>&amp;New game</source>
        <translation>&amp;Neues Spiel</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>B&amp;eenden</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Cannot read the image. Please contact your vendor.</source>
        <translation>Das Bild kann nicht gelesen werden. Bitte wenden Sie sich an Ihren Händler.</translation>
    </message>
    <message>
        <source>Cannot read the image because the exe file could be corrupted.</source>
        <translation>Das Bild kann nicht gelesen werden, weil die Programmdatei beschädigt sein könnte.</translation>
    </message>
    <message>
        <source>Cannot create file %1.</source>
        <translation>Die Datei %1 kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Congratulations. You&apos;ve solved the puzzle.</source>
        <translation>Herzlichen Glückwunsch! Sie haben das Puzzle gelöst.</translation>
    </message>
</context>
</TS>
