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
    <message>
        <source>%1: открыт</source>
        <translation>%1: open</translation>
    </message>
    <message>
        <source>%1: закрыт</source>
        <translation>%1: closed</translation>
    </message>
    <message>
        <source>%1: не открылся (%2)</source>
        <translation>%1: did not open (%2)</translation>
    </message>
    <message>
        <source>%1: устройство пропало</source>
        <translation>%1: the device is gone</translation>
    </message>
    <message>
        <source>%1: идёт %2</source>
        <translation>%1: running %2</translation>
    </message>
    <message>
        <source>, осталось около %1</source>
        <translation>, about %1 left</translation>
    </message>
    <message>
        <source>Полоса: %1</source>
        <translation>Bar: %1</translation>
    </message>
    <message>
        <source>%1: готово за %2</source>
        <translation>%1: done in %2</translation>
    </message>
    <message>
        <source>%1: ошибка за %2</source>
        <translation>%1: failed after %2</translation>
    </message>
    <message>
        <source>Оставлять отчёты устройства в тексте</source>
        <translation>Keep device reports in the log</translation>
    </message>
    <message>
        <source>SetCom открывается на текущем порту</source>
        <translation>SetCom opens on the current port</translation>
    </message>
    <message>
        <source>%1: отменено через %2</source>
        <translation>%1: cancelled after %2</translation>
    </message>
    <message>
        <source>в имени машины «%1» есть знак, которого в имени машины быть не может</source>
        <translation>the host &quot;%1&quot; holds a character a host name cannot</translation>
    </message>
    <message>
        <source>«%1» - слово из записи адресов сетевой библиотеки, она никогда не принимает его за имя машины; укажите полное имя машины или её адрес</source>
        <translation>the host &quot;%1&quot; is a word of the network library&apos;s address syntax, which it never takes for a host; give the machine&apos;s full name or its address</translation>
    </message>
    <message>
        <source>в квадратных скобках пишется адрес IPv6, а не «%1»</source>
        <translation>the brackets hold an IPv6 address, not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>«%1» после % в адресе %2 - не имя сетевого интерфейса</source>
        <translation>&quot;%1&quot; after the % of %2 is no interface name</translation>
    </message>
    <message>
        <source>локальному адресу %1 нужен интерфейс, на котором он есть: [%2%eth0]:PORT</source>
        <translation>the link-local address %1 needs the interface it is on, as [%2%eth0]:PORT</translation>
    </message>
    <message>
        <source>connect-timeout - десятичное число секунд больше 0 и не больше 300, а не «%1»</source>
        <translation>connect-timeout wants decimal seconds above 0 and at most 300, not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>неизвестный параметр «%1» (известен connect-timeout=SECONDS)</source>
        <translation>unknown option &quot;%1&quot; (known: connect-timeout=SECONDS)</translation>
    </message>
    <message>
        <source>имя не начинается с rfc2217://</source>
        <translation>the name does not begin with rfc2217://</translation>
    </message>
    <message>
        <source>адрес IPv6 пишется так: [ADDRESS]:PORT</source>
        <translation>an IPv6 address is written [ADDRESS]:PORT</translation>
    </message>
    <message>
        <source>нет номера порта (rfc2217://HOST:PORT)</source>
        <translation>the port number is missing (rfc2217://HOST:PORT)</translation>
    </message>
    <message>
        <source>нет имени машины (rfc2217://HOST:PORT)</source>
        <translation>the host is missing (rfc2217://HOST:PORT)</translation>
    </message>
    <message>
        <source>порт «%1» - не число от 1 до 65535</source>
        <translation>the port &quot;%1&quot; is not a number from 1 to 65535</translation>
    </message>
    <message>
        <source>Загрузчик %1 этого не умеет</source>
        <translation>The %1 loader cannot do this</translation>
    </message>
    <message>
        <source>Файлов ещё не было</source>
        <translation>No files yet</translation>
    </message>
    <message>
        <source>Правая кнопка мыши: последние файлы</source>
        <translation>Right mouse button: the last files</translation>
    </message>
    <message>
        <source>Сохранить текст...</source>
        <translation>Save log...</translation>
    </message>
    <message>
        <source>Копировать весь текст</source>
        <translation>Copy log</translation>
    </message>
    <message>
        <source>Сохранить текст</source>
        <translation>Save log</translation>
    </message>
    <message>
        <source>Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*||</source>
        <translation>Text files (*.txt)|*.txt|All files (*.*)|*.*||</translation>
    </message>
    <message>
        <source> (не открыт)</source>
        <translation> (not open)</translation>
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
