# Front door: `make run` builds Varlo and starts it in run/, `make test`
# builds everything and runs every test. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# ON in CI: warnings fail the build there, never in a user's build.
WERROR ?= OFF

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARLO_WERROR=$(WERROR) >/dev/null
BUILD_QUIETLY = cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

.PHONY: all deps build program run test install bench fuzz clean

all: build

deps:
	@sh tools/install-deps.sh

# Everything: the program, its tests and test tools.
build: deps
	@$(CONFIGURE)
	@$(BUILD_QUIETLY)

# The program alone, so that `make run` starts it as soon as it is built.
program:
	@$(CONFIGURE)
	@$(BUILD_QUIETLY) varlo

run: deps program
	@mkdir -p run
	@cd run && $(abspath $(BUILD))/varlo

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The benchmark suite (not part of `make test`): writes docs/PERFORMANCE.md.
bench: deps
	@JOBS=$(JOBS) sh bench/run.sh

# Installs what is built; the packages are the user's to install.
install: program
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
