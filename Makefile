# For those who have make: the same as the scripts at the top of the tree.
.PHONY: demo test test-native test-asan test-fuzz test-wine test-package bench clean

demo:
	./demo.sh

test:
	./test.sh

test-native:
	./test.sh native

test-asan:
	./test.sh asan

test-fuzz:
	./test.sh fuzz

test-wine:
	./test.sh wine

test-package:
	./test.sh package

bench:
	@scripts/deps.sh build bench
	bench/ls_vs_cat.sh
	bench/extract_vs_cat.sh

clean:
	rm -rf build
