/*
 * Pins of the 40-pin ATmega644, 644P and 1284P for the Arduino core, one port after
 * another:
 *
 *                         +---\/---+
 *   (D 0) PB0  1 |        | 40  PA0 (D 24, A0)
 *   (D 1) PB1  2 |        | 39  PA1 (D 25, A1)
 *   (D 2) PB2  3 |  INT2  | 38  PA2 (D 26, A2)
 *   (D 3) PB3  4 |  PWM   | 37  PA3 (D 27, A3)
 *   (D 4) PB4  5 |  PWM SS| 36  PA4 (D 28, A4)
 *   (D 5) PB5  6 |  MOSI  | 35  PA5 (D 29, A5)
 *   (D 6) PB6  7 |  MISO  | 34  PA6 (D 30, A6)
 *   (D 7) PB7  8 |  SCK   | 33  PA7 (D 31, A7)
 *         RESET 9|        | 32  AREF
 *          VCC 10|        | 31  GND
 *          GND 11|        | 30  AVCC
 *        XTAL2 12|        | 29  PC7 (D 23)
 *        XTAL1 13|        | 28  PC6 (D 22)
 *   (D 8) PD0 14 |  RX0   | 27  PC5 (D 21)
 *   (D 9) PD1 15 |  TX0   | 26  PC4 (D 20)
 *  (D 10) PD2 16 |  RX1   | 25  PC3 (D 19)
 *  (D 11) PD3 17 |  TX1   | 24  PC2 (D 18)
 *  (D 12) PD4 18 |  PWM   | 23  PC1 (D 17, SDA)
 *  (D 13) PD5 19 |  PWM   | 22  PC0 (D 16, SCL)
 *  (D 14) PD6 20 |  PWM   | 21  PD7 (D 15, PWM)
 *                +--------+
 *
 * PWM: D3 (OC0A), D4 (OC0B), D12 (OC1B), D13 (OC1A), D14 (OC2B), D15 (OC2A), and on the
 * 1284P also D6 (OC3A), D7 (OC3B). The second USART (D10, D11) is on the 644P and 1284P.
 * External interrupts: INT0 on D10, INT1 on D11, INT2 on D2. The LED is on D0 (PB0).
 */

#ifndef Pins_Arduino_h
#define Pins_Arduino_h

#include <avr/pgmspace.h>

#define NUM_DIGITAL_PINS            32
#define NUM_ANALOG_INPUTS           8
#define analogInputToDigitalPin(p)  (((p) < 8) ? (p) + 24 : -1)

#if defined(TCCR3A)
#define digitalPinHasPWM(p)         ((p) == 3 || (p) == 4 || (p) == 6 || (p) == 7 || ((p) >= 12 && (p) <= 15))
#else
#define digitalPinHasPWM(p)         ((p) == 3 || (p) == 4 || ((p) >= 12 && (p) <= 15))
#endif

#define PIN_SPI_SS    (4)
#define PIN_SPI_MOSI  (5)
#define PIN_SPI_MISO  (6)
#define PIN_SPI_SCK   (7)

static const uint8_t SS   = PIN_SPI_SS;
static const uint8_t MOSI = PIN_SPI_MOSI;
static const uint8_t MISO = PIN_SPI_MISO;
static const uint8_t SCK  = PIN_SPI_SCK;

#define PIN_WIRE_SDA        (17)
#define PIN_WIRE_SCL        (16)

static const uint8_t SDA = PIN_WIRE_SDA;
static const uint8_t SCL = PIN_WIRE_SCL;

#define LED_BUILTIN 0

#define PIN_A0   (24)
#define PIN_A1   (25)
#define PIN_A2   (26)
#define PIN_A3   (27)
#define PIN_A4   (28)
#define PIN_A5   (29)
#define PIN_A6   (30)
#define PIN_A7   (31)

static const uint8_t A0 = PIN_A0;
static const uint8_t A1 = PIN_A1;
static const uint8_t A2 = PIN_A2;
static const uint8_t A3 = PIN_A3;
static const uint8_t A4 = PIN_A4;
static const uint8_t A5 = PIN_A5;
static const uint8_t A6 = PIN_A6;
static const uint8_t A7 = PIN_A7;

// Pin change interrupts: PCINT0-7 on port A (PCIE0), 8-15 on B (PCIE1), 16-23 on C
// (PCIE2), 24-31 on D (PCIE3).
#define digitalPinToPCICR(p)    (((p) >= 0 && (p) < NUM_DIGITAL_PINS) ? (&PCICR) : ((uint8_t *)0))
#define digitalPinToPCICRbit(p) (((p) <= 7) ? 1 : (((p) <= 15) ? 3 : (((p) <= 23) ? 2 : 0)))
#define digitalPinToPCMSK(p)    (((p) <= 7) ? (&PCMSK1) : (((p) <= 15) ? (&PCMSK3) : \
                                 (((p) <= 23) ? (&PCMSK2) : (((p) <= 31) ? (&PCMSK0) : ((uint8_t *)0)))))
#define digitalPinToPCMSKbit(p) ((p) % 8)

#define digitalPinToInterrupt(p) ((p) == 10 ? 0 : ((p) == 11 ? 1 : ((p) == 2 ? 2 : NOT_AN_INTERRUPT)))

#ifdef ARDUINO_MAIN

const uint16_t PROGMEM port_to_mode_PGM[] = {
	NOT_A_PORT,
	(uint16_t) &DDRA,
	(uint16_t) &DDRB,
	(uint16_t) &DDRC,
	(uint16_t) &DDRD,
};

const uint16_t PROGMEM port_to_output_PGM[] = {
	NOT_A_PORT,
	(uint16_t) &PORTA,
	(uint16_t) &PORTB,
	(uint16_t) &PORTC,
	(uint16_t) &PORTD,
};

const uint16_t PROGMEM port_to_input_PGM[] = {
	NOT_A_PORT,
	(uint16_t) &PINA,
	(uint16_t) &PINB,
	(uint16_t) &PINC,
	(uint16_t) &PIND,
};

const uint8_t PROGMEM digital_pin_to_port_PGM[] = {
	PB, PB, PB, PB, PB, PB, PB, PB, /* D0-D7 */
	PD, PD, PD, PD, PD, PD, PD, PD, /* D8-D15 */
	PC, PC, PC, PC, PC, PC, PC, PC, /* D16-D23 */
	PA, PA, PA, PA, PA, PA, PA, PA, /* D24-D31 */
};

const uint8_t PROGMEM digital_pin_to_bit_mask_PGM[] = {
	_BV(0), _BV(1), _BV(2), _BV(3), _BV(4), _BV(5), _BV(6), _BV(7), /* port B */
	_BV(0), _BV(1), _BV(2), _BV(3), _BV(4), _BV(5), _BV(6), _BV(7), /* port D */
	_BV(0), _BV(1), _BV(2), _BV(3), _BV(4), _BV(5), _BV(6), _BV(7), /* port C */
	_BV(0), _BV(1), _BV(2), _BV(3), _BV(4), _BV(5), _BV(6), _BV(7), /* port A */
};

const uint8_t PROGMEM digital_pin_to_timer_PGM[] = {
	NOT_ON_TIMER, /* D0, PB0 */
	NOT_ON_TIMER,
	NOT_ON_TIMER,
	TIMER0A, /* D3, PB3 */
	TIMER0B, /* D4, PB4 */
	NOT_ON_TIMER,
#if defined(TCCR3A)
	TIMER3A, /* D6, PB6 */
	TIMER3B, /* D7, PB7 */
#else
	NOT_ON_TIMER,
	NOT_ON_TIMER,
#endif
	NOT_ON_TIMER, /* D8, PD0 */
	NOT_ON_TIMER,
	NOT_ON_TIMER,
	NOT_ON_TIMER,
	TIMER1B, /* D12, PD4 */
	TIMER1A, /* D13, PD5 */
	TIMER2B, /* D14, PD6 */
	TIMER2A, /* D15, PD7 */
	NOT_ON_TIMER, NOT_ON_TIMER, NOT_ON_TIMER, NOT_ON_TIMER, /* D16-D23, port C */
	NOT_ON_TIMER, NOT_ON_TIMER, NOT_ON_TIMER, NOT_ON_TIMER,
	NOT_ON_TIMER, NOT_ON_TIMER, NOT_ON_TIMER, NOT_ON_TIMER, /* D24-D31, port A */
	NOT_ON_TIMER, NOT_ON_TIMER, NOT_ON_TIMER, NOT_ON_TIMER,
};

#endif

// The first USART carries the boot loader's line and the serial monitor; the second,
// where the part has one, is free.
#define SERIAL_PORT_MONITOR         Serial
#define SERIAL_PORT_HARDWARE        Serial
#if defined(UBRR1H)
#define SERIAL_PORT_HARDWARE1       Serial1
#define SERIAL_PORT_HARDWARE_OPEN   Serial1
#endif

#endif
