; blink: toggles pin PB0 about four times a second (at 8 MHz), forever.
; For a part with 64 KB of flash, 2 KB of EEPROM and 256-byte pages, such as the
; ATmega644 (DDRB at I/O 0x04, PORTB at I/O 0x05). Interrupts stay off, so the code
; starts right at the reset vector. blink.hex holds these 13 words, assembled by hand.
;
; word  code   instruction
;  0    E001   ldi  r16, 0x01        ; the PB0 bit
;  1    B904   out  DDRB, r16        ; PB0 is an output
;  2    B115   loop:  in   r17, PORTB
;  3    2710          eor  r17, r16  ; toggle PB0
;  4    B915          out  PORTB, r17
;  5    E028          ldi  r18, 8    ; 8 x 65536 x 4 cycles: about 0.26 s at 8 MHz
;  6    E080   outer: ldi  r24, 0
;  7    E090          ldi  r25, 0
;  8    9701   inner: sbiw r24, 1
;  9    F7F1          brne inner
; 10    952A          dec  r18
; 11    F7D1          brne outer
; 12    CFF5          rjmp loop
;
; blink_eep.hex: sample EEPROM contents for write-eeprom: the text "blink 1.0", a zero
; byte, then the bytes 0 to 21 (32 bytes from address 0).
