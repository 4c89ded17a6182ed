# Two commands for a fresh Debian machine (run as root to install what is missing, or
# run the apt line they print):
#   make demo   build the tool and show the sample disk: its catalogue and its BASIC listing
#   make test   build and run every test (native, sanitizers, fuzz smoke, Windows under Wine)

JOBS ?= $(shell nproc)
BUILD := build/release
TORUVO := $(BUILD)/cli/toruvo

.PHONY: demo build test test-native test-asan test-fuzz test-wine bench clean

build:
	@scripts/deps.sh build test
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

demo: build
	@scripts/demo.sh $(TORUVO)

test:
	scripts/test-all.sh

test-native:
	scripts/test-all.sh native

test-asan:
	scripts/test-all.sh asan

test-fuzz:
	scripts/test-all.sh fuzz

test-wine:
	scripts/test-all.sh wine

bench:
	@scripts/deps.sh build bench
	bench/ls_vs_cat.sh
	bench/extract_vs_cat.sh

clean:
	rm -rf build
