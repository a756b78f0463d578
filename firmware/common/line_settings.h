/* The serial line both programs speak: the rate chosen at build time, 8 data bits,
 * even parity, two stop bits (the host's defaults). The build stops when the rate
 * cannot be made within 2 % at this clock, because a receiver sampling in the middle
 * of the bit drifts out of the frame beyond that over a 12-bit character. */
#ifndef TAVLIK_LINE_SETTINGS_H
#define TAVLIK_LINE_SETTINGS_H

#ifndef F_CPU
#error "F_CPU (the clock in Hz) must be given to the build"
#endif
#ifndef BAUD
#error "BAUD (the line rate) must be given to the build"
#endif

/* Divider for 16 (normal) or 8 (double speed) samples per bit, rounded to nearest. */
#define LINE_UBRR(samples) (((F_CPU) + (samples) * (BAUD) / 2) / ((samples) * (BAUD)) - 1)
/* F_CPU / rate actually made, times BAUD: the error is |F_CPU - LINE_MADE| / LINE_MADE. */
#define LINE_MADE(samples) ((samples) * (LINE_UBRR(samples) + 1) * (BAUD))
#define LINE_ERROR_BP(samples)                                                               \
    ((((F_CPU) > LINE_MADE(samples)) ? ((F_CPU) - LINE_MADE(samples))                        \
                                     : (LINE_MADE(samples) - (F_CPU))) * 10000 / LINE_MADE(samples))

/* Normal speed samples more often; double speed only when it is the closer rate. */
#if LINE_UBRR(16) >= 0 && LINE_UBRR(16) <= 4095 && LINE_ERROR_BP(16) <= LINE_ERROR_BP(8)
#define LINE_DOUBLE_SPEED 0
#define LINE_UBRR_VALUE LINE_UBRR(16)
#define LINE_ERROR_VALUE LINE_ERROR_BP(16)
#else
#define LINE_DOUBLE_SPEED 1
#define LINE_UBRR_VALUE LINE_UBRR(8)
#define LINE_ERROR_VALUE LINE_ERROR_BP(8)
#endif

#if LINE_UBRR_VALUE < 0 || LINE_UBRR_VALUE > 4095
#error "BAUD cannot be made at this F_CPU: the divider is out of range"
#endif
#if LINE_ERROR_VALUE > 200
#error "BAUD is more than 2 % off at this F_CPU: choose another rate or clock"
#endif

#endif
