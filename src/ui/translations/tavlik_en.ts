<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About Tavlik</source>
        <translation>About Tavlik</translation>
    </message>
    <message>
        <source>Tavlik Version %1</source>
        <translation>Tavlik Version %1</translation>
    </message>
</context>
<context>
    <name>CSetComDlg</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Enable Messages</source>
        <translation>Enable Messages</translation>
    </message>
    <message>
        <source>GetDefaultSettings</source>
        <translation>GetDefaultSettings</translation>
    </message>
    <message>
        <source>SetAsDefault</source>
        <translation>SetAsDefault</translation>
    </message>
    <message>
        <source>ComPortNumber (1...)</source>
        <translation>ComPortNumber (1...)</translation>
    </message>
    <message>
        <source>Close ComPort</source>
        <translation>Close ComPort</translation>
    </message>
    <message>
        <source>ComPort Settings</source>
        <translation>ComPort Settings</translation>
    </message>
    <message>
        <source>BaudRate (2400..115200)</source>
        <translation>BaudRate (2400..115200)</translation>
    </message>
    <message>
        <source>Серийный номер: %1</source>
        <translation>Serial number: %1</translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <translation>Please enter an integer between %1 and %2.</translation>
    </message>
    <message>
        <source>Установка параметров</source>
        <translation>Port settings</translation>
    </message>
    <message>
        <source>Встроенное виртуальное устройство</source>
        <translation>Built-in virtual device</translation>
    </message>
    <message>
        <source>Порт на другой машине (RFC 2217)</source>
        <translation>Port on another machine (RFC 2217)</translation>
    </message>
    <message>
        <source>Please enter a positive integer.</source>
        <translation>Please enter a positive integer.</translation>
    </message>
    <message>
        <source>Please enter an integer.</source>
        <translation>Please enter an integer.</translation>
    </message>
    <message>
        <source>Нет СОМ портов</source>
        <translation>No COM ports</translation>
    </message>
</context>
<context>
    <name>CTavlikDlg</name>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Тест связи</source>
        <translation>Link test</translation>
    </message>
    <message>
        <source>Считать версию</source>
        <translation>Read version</translation>
    </message>
    <message>
        <source>Записать программу</source>
        <translation>Write program</translation>
    </message>
    <message>
        <source>Сверить программу</source>
        <translation>Verify program</translation>
    </message>
    <message>
        <source>Записать ПЗУ</source>
        <translation>Write EEPROM</translation>
    </message>
    <message>
        <source>Сверить ПЗУ</source>
        <translation>Verify EEPROM</translation>
    </message>
    <message>
        <source>Файл программы (*.hex)</source>
        <translation>Program file (*.hex)</translation>
    </message>
    <message>
        <source>Файл ПЗУ (*_eep.hex)</source>
        <translation>EEPROM (*_eep.hex)</translation>
    </message>
    <message>
        <source>Тест зап в буф</source>
        <translation>Buffer test</translation>
    </message>
    <message>
        <source>Тест зап флэш</source>
        <translation>Flash test</translation>
    </message>
    <message>
        <source>Тест зап ПЗУ</source>
        <translation>EEPROM test</translation>
    </message>
    <message>
        <source>Старт прогр.  и выход</source>
        <translation>Start program, exit</translation>
    </message>
    <message>
        <source>Чтение Fuse байт</source>
        <translation>Read fuse bytes</translation>
    </message>
    <message>
        <source>Запись Blb бит</source>
        <translation>Write Blb bits</translation>
    </message>
    <message>
        <source>Blb01 запрет записи в App</source>
        <translation>Blb01 no writing to App</translation>
    </message>
    <message>
        <source>Blb02 запрет чтения из App</source>
        <translation>Blb02 no reading from App</translation>
    </message>
    <message>
        <source>Blb11 запрет записи в Boot</source>
        <translation>Blb11 no writing to Boot</translation>
    </message>
    <message>
        <source>Blb12 запрет чтения из Boot</source>
        <translation>Blb12 no reading from Boot</translation>
    </message>
    <message>
        <source>BootLock</source>
        <translation>BootLock</translation>
    </message>
    <message>
        <source>AppLock</source>
        <translation>AppLock</translation>
    </message>
    <message>
        <source>Считать ПЗУ и записать в файл</source>
        <translation>Read EEPROM into a file</translation>
    </message>
    <message>
        <source>Очистить текст</source>
        <translation>Clear log</translation>
    </message>
    <message>
        <source>Биты защиты</source>
        <translation>Lock bits</translation>
    </message>
    <message>
        <source>Чтение программы</source>
        <translation>Read program</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>SetCom</source>
        <translation>SetCom</translation>
    </message>
    <message>
        <source>&amp;About Tavlik...</source>
        <translation>&amp;About Tavlik...</translation>
    </message>
    <message>
        <source>Режим</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Порт на другой машине...</source>
        <translation>Port on another machine...</translation>
    </message>
    <message>
        <source>Загрузчик</source>
        <translation>Boot loader</translation>
    </message>
    <message>
        <source>Классический (classic)</source>
        <translation>Classic (classic)</translation>
    </message>
    <message>
        <source>Uno, Nano: optiboot (arduino, 115200)</source>
        <translation>Uno, Nano: optiboot (arduino, 115200)</translation>
    </message>
    <message>
        <source>Mega 2560: STK500v2 (wiring, 115200)</source>
        <translation>Mega 2560: STK500v2 (wiring, 115200)</translation>
    </message>
    <message>
        <source>Автоматически: тот, что ответит (auto)</source>
        <translation>Automatic: whichever answers (auto)</translation>
    </message>
    <message>
        <source>Язык / Language</source>
        <translation>Язык / Language</translation>
    </message>
    <message>
        <source>Русский</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Порт на другой машине</source>
        <translation>Port on another machine</translation>
    </message>
    <message>
        <source>Имя порта (rfc2217://HOST:PORT):</source>
        <translation>Port name (rfc2217://HOST:PORT):</translation>
    </message>
    <message>
        <source>Имя «%1» не подходит: %2.</source>
        <translation>The name &quot;%1&quot; cannot be used: %2.</translation>
    </message>
    <message>
        <source>Порт %1 есть в списке «SetCom».</source>
        <translation>The port %1 is in the list of &quot;SetCom&quot;.</translation>
    </message>
    <message>
        <source>Быстрая связь</source>
        <translation>Fast link</translation>
    </message>
    <message>
        <source>Только страницы файла</source>
        <translation>File pages only</translation>
    </message>
    <message>
        <source>Загружать последние файлы при запуске</source>
        <translation>Load the last files at start</translation>
    </message>
    <message>
        <source>Показывать последнюю строку текста</source>
        <translation>Show the newest log line</translation>
    </message>
    <message>
        <source>Сверять после записи</source>
        <translation>Verify after writing</translation>
    </message>
    <message>
        <source>Импульс DTR и RTS перед каждой операцией</source>
        <translation>Pulse DTR and RTS before each job</translation>
    </message>
</context>
<context>
    <name>JobTexts</name>
    <message>
        <source>hex файлы (*.hex)|*.hex|Все файлы (*.*)|*.*||</source>
        <translation>hex files (*.hex)|*.hex|All files (*.*)|*.*||</translation>
    </message>
    <message>
        <source>Вы точно хотите записать биты блокировок?</source>
        <translation>Do you really want to write the lock bits?</translation>
    </message>
    <message>
        <source>Ошибка. Число расхождений=</source>
        <translation>Error. Mismatches=</translation>
    </message>
    <message>
        <source>Запись программы в файл</source>
        <translation>Save the program to a file</translation>
    </message>
    <message>
        <source>Открыть файл программы</source>
        <translation>Open a program file</translation>
    </message>
    <message>
        <source>Запись ПЗУ в файл</source>
        <translation>Save the EEPROM to a file</translation>
    </message>
    <message>
        <source>Открыть файл ПЗУ</source>
        <translation>Open an EEPROM file</translation>
    </message>
    <message>
        <source>Прочистка </source>
        <translation>Flushed </translation>
    </message>
    <message>
        <source> байт.</source>
        <translation> bytes.</translation>
    </message>
</context>
</TS>
