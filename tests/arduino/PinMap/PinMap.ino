// Prints, over Serial, what the board's pin variant says of each pin: its port and bit,
// whether its output register is that port's, its pin change interrupt, PWM and timer;
// then the analog inputs, the LED, SPI, I2C and the external interrupts. Drives no pin.

static char PortLetter(uint8_t port)
{
  return port == NOT_A_PORT ? '?' : char('A' + port - 1);
}

// The output register each port letter must map to, and its pin change mask register.
static volatile uint8_t* ExpectedOutput(char letter)
{
  switch (letter) {
  case 'A': return &PORTA;
  case 'B': return &PORTB;
  case 'C': return &PORTC;
  case 'D': return &PORTD;
  }
  return 0;
}

static volatile uint8_t* ExpectedPcmsk(char letter)
{
  switch (letter) {
  case 'A': return &PCMSK0;
  case 'B': return &PCMSK1;
  case 'C': return &PCMSK2;
  case 'D': return &PCMSK3;
  }
  return 0;
}

void setup()
{
  Serial.begin(115200);
  Serial.println("pins");
  for (uint8_t pin = 0; pin < NUM_DIGITAL_PINS; ++pin) {
    const char letter = PortLetter(digitalPinToPort(pin));
    uint8_t mask = digitalPinToBitMask(pin), bit = 0;
    while (mask > 1) {
      mask >>= 1;
      ++bit;
    }
    Serial.print('D');
    Serial.print(pin);
    Serial.print(" P");
    Serial.print(letter);
    Serial.print(bit);
    Serial.print(portOutputRegister(digitalPinToPort(pin)) == ExpectedOutput(letter) ? " out" : " OUT?");
    const bool pcintOk = digitalPinToPCMSK(pin) == ExpectedPcmsk(letter) && digitalPinToPCMSKbit(pin) == bit &&
                         digitalPinToPCICRbit(pin) == uint8_t(letter - 'A');
    Serial.print(pcintOk ? " pcint" : " PCINT?");
    if (digitalPinHasPWM(pin))
      Serial.print(" pwm");
    if (digitalPinToTimer(pin) != NOT_ON_TIMER)
      Serial.print(" timer");
    Serial.println();
  }
  for (uint8_t input = 0; input < NUM_ANALOG_INPUTS; ++input) {
    Serial.print('A');
    Serial.print(input);
    Serial.print(" D");
    Serial.println(analogInputToDigitalPin(input));
  }
  Serial.print("A0 ");
  Serial.println(A0);
  Serial.print("LED ");
  Serial.println(LED_BUILTIN);
  Serial.print("SPI ");
  Serial.print(SS);
  Serial.print(' ');
  Serial.print(MOSI);
  Serial.print(' ');
  Serial.print(MISO);
  Serial.print(' ');
  Serial.println(SCK);
  Serial.print("I2C ");
  Serial.print(SDA);
  Serial.print(' ');
  Serial.println(SCL);
  Serial.print("INT ");
  Serial.print(digitalPinToInterrupt(10));
  Serial.print(' ');
  Serial.print(digitalPinToInterrupt(11));
  Serial.print(' ');
  Serial.println(digitalPinToInterrupt(2));
  Serial.println("end");
}

void loop()
{
}
