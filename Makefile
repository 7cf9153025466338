# Front door: `make run` builds Varlo and starts it in run/, `make test`
# builds everything and runs every test. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps build run test install bench fuzz clean

all: build

deps:
	@sh tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p run
	@cd run && ../$(BUILD)/varlo

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The benchmark suite (not part of `make test`): writes docs/PERFORMANCE.md.
bench: deps
	@JOBS=$(JOBS) sh bench/run.sh

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
