/* Runs an ATmega328P firmware at 16 MHz on libsimavr for a bounded number of
 * cycles and writes a VCD trace of the tone pin (Arduino pin 8, PB0) and of
 * tone()'s gate: Timer2's compare interrupt enable (OCIE2A in TIMSK2), set by
 * tone() and cleared by noTone().
 * usage: sim_harness FIRMWARE.elf TRACE.vcd CYCLES */
#include <simavr/avr_ioport.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>
#include <simavr/sim_vcd_file.h>
#include <stdio.h>
#include <stdlib.h>

#define TIMSK2 0x70
#define OCIE2A 1

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: sim_harness FIRMWARE.elf TRACE.vcd CYCLES\n");
    return 2;
  }
  elf_firmware_t f = {{0}};
  if (elf_read_firmware(argv[1], &f) != 0) {
    fprintf(stderr, "sim_harness: cannot read %s\n", argv[1]);
    return 2;
  }
  avr_t* avr = avr_make_mcu_by_name("atmega328p");
  if (!avr) return 2;
  avr_init(avr);
  f.frequency = 16000000;
  avr_load_firmware(avr, &f);
  avr->frequency = 16000000;
  /* Quiet: no per-instruction logging. */
  avr->log = 0;

  avr_vcd_t vcd;
  avr_vcd_init(avr, argv[2], &vcd, 10000 /* us between flushes */);
  avr_vcd_add_signal(&vcd, avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), 0), 1, "pin");
  avr_vcd_add_signal(&vcd, avr_iomem_getirq(avr, TIMSK2, "gate", OCIE2A), 1, "gate");
  avr_vcd_start(&vcd);

  const unsigned long long limit = strtoull(argv[3], NULL, 10);
  int state = cpu_Running;
  while (avr->cycle < limit && state != cpu_Done && state != cpu_Crashed) state = avr_run(avr);
  avr_vcd_stop(&vcd);
  avr_vcd_close(&vcd);
  printf("%llu cycles%s\n", (unsigned long long)avr->cycle,
         state == cpu_Crashed ? ", crashed" : "");
  return state == cpu_Crashed ? 1 : 0;
}
